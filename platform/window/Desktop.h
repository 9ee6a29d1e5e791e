#pragma once

#include "base/String.h"
#include "base/Vec.h"

#include <filesystem>

namespace Yx {

/// What the library asks of the user's desktop. This class serves a program without windows; a host or a test
/// installs a subclass. Called from any thread.
class Desktop {
public:
    /// Makes a desktop the current one for its own lifetime.
    class Installed {
    public:
        explicit Installed(Desktop& desktop);
        Installed(const Installed&) = delete;
        ~Installed();

    private:
        Desktop* m_previous;
    };

    virtual ~Desktop() = default;
    static Desktop& the();

    virtual Vec2i getScreenSize() const { return {1920, 1080}; }
    /// Dots per inch, across and down.
    virtual Vec2i getDpi() const { return {96, 96}; }
    /// Whether the left and right button in InputState are to be read the other way round.
    virtual bool areButtonsSwapped() const { return false; }

    /// See InputState::warpCursor.
    virtual void moveCursor(Vec2i /*screen*/) {}
    /// A message box with an OK button; here, a line in the log.
    virtual void showMessage(const String& text);
    /// Opens a file or a URL with the program that the user has chosen for it. No shell sees the text.
    virtual bool open(const String& link, const std::filesystem::path& workingDirectory);
};

} // namespace Yx
