#pragma once

#include "base/String.h"

#include <memory>

namespace Yx {

/// What went wrong, for the caller to show. Errors are handed on as `std::unique_ptr<IError>`; null means none.
class IError {
public:
    virtual ~IError() = default;
    virtual String getText() const = 0;
};

/// The operation may not be done with what it was given.
class NotAllowedError : public IError {
public:
    String getText() const override { return "The operation is not allowed."; }
};

/// Something that the operation needs is not there: a device, a library, a piece of the model.
class UnknownResourceError : public IError {
public:
    /// `sentence` tells the user what is missing; without one, the resource's name has to do.
    explicit UnknownResourceError(String resource, String sentence = {})
        : m_resource(std::move(resource)), m_sentence(std::move(sentence))
    {}
    const String& getResource() const { return m_resource; }
    String getText() const override { return m_sentence.isEmpty() ? "Missing resource: " + m_resource : m_sentence; }

private:
    String m_resource;
    String m_sentence;
};

/// A state that should not occur; the text identifies the place.
class UnexpectedError : public IError {
public:
    explicit UnexpectedError(String text) : m_text(std::move(text)) {}
    String getText() const override { return m_text; }

private:
    String m_text;
};

} // namespace Yx
