#pragma once

#include <array>

namespace Tgx {

enum State { DepthTest = 0, DepthWrite = 1, Blending = 3, BlendFunction = 5, Viewport = 6 };

/// Sets one piece of GL state for a scope, then puts back exactly what it found.
/// DepthTest, DepthWrite and Blending are switches; the others are specialised below.
template <int Which>
class [[nodiscard]] ScopedState {
public:
    explicit ScopedState(bool on);
    ScopedState(const ScopedState&) = delete;
    ~ScopedState();

private:
    bool m_previous;
};

template <>
class [[nodiscard]] ScopedState<BlendFunction> {
public:
    ScopedState(unsigned source, unsigned destination);
    ScopedState(const ScopedState&) = delete;
    ~ScopedState();

private:
    int m_sourceRgb, m_destinationRgb, m_sourceAlpha, m_destinationAlpha;
};

template <>
class [[nodiscard]] ScopedState<Viewport> {
public:
    ScopedState(int x, int y, int width, int height);
    ScopedState(const ScopedState&) = delete;
    ~ScopedState();

private:
    std::array<int, 4> m_previous{};
};

extern template class ScopedState<DepthTest>;
extern template class ScopedState<DepthWrite>;
extern template class ScopedState<Blending>;

/// Puts the current program, array buffer and vertex array back when the scope ends.
class [[nodiscard]] SavedBindings {
public:
    SavedBindings();
    SavedBindings(const SavedBindings&) = delete;
    ~SavedBindings();

private:
    int m_program, m_arrayBuffer, m_vertexArray;
};

/// Sets a glPixelStore parameter, such as GL_UNPACK_ALIGNMENT, for a scope.
class [[nodiscard]] ScopedPixelStore {
public:
    ScopedPixelStore(unsigned parameter, int value);
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ~ScopedPixelStore();

private:
    unsigned m_parameter;
    int m_previous;
};

} // namespace Tgx
