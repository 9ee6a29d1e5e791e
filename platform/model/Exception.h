#pragma once

#include "base/Result.h"
#include "base/String.h"

#include <exception>
#include <stdexcept>

namespace Yx {

/// Which kind of failure an exception is. A root keeps its exceptions as values, so the kind travels with them.
enum class ExceptionKind { General, ObjectFit };

/// Marks the scopes of one thread, nested or not: `isActive` while one of them lives on the calling thread. `Tag`
/// tells one kind of scope from another.
template <class Tag>
class ThreadScope {
public:
    ThreadScope() { ++depth(); }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
    ~ThreadScope() { --depth(); }
    static bool isActive() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int count = 0;
        return count;
    }
};

/// How a message box shows an exception: the icon styles of the desktop's message boxes, by their numbers.
enum class DisplayStyle : int { Default = 0, Error = 0x10, Question = 0x20, Warning = 0x30, Information = 0x40 };

/// A failure with its code. Thrown, or collected by a model's root until somebody shows it.
class Exception : public std::exception {
public:
    explicit Exception(Result code, String info = {}, String info2 = {});

    Result getCode() const { return m_code; }
    ExceptionKind getKind() const { return m_kind; }
    const String& getInfo() const { return m_info; }
    void setInfo(String info);
    const String& getInfo2() const { return m_info2; }
    /// A plain sentence for the user.
    const char* what() const noexcept override { return m_text.c_str(); }

    /// Warning marks what the user should hear of although it stops nothing, whatever its code.
    DisplayStyle getDisplayStyle() const { return m_displayStyle; }
    void setDisplayStyle(DisplayStyle style) { m_displayStyle = style; }

    /// Tells the user, through the application. Does not wait.
    void report() const;

    /// While one lives on a thread, what that thread adds to a root is kept there unreported, for whoever reports the
    /// root's exceptions next, such as the host.
    using Block = ThreadScope<struct KeepUnreported>;

protected:
    Exception(ExceptionKind kind, Result code, String info = {}, String info2 = {});

private:
    void composeText();

    Result m_code;
    ExceptionKind m_kind = ExceptionKind::General;
    String m_info, m_info2;
    std::string m_text;
    DisplayStyle m_displayStyle = DisplayStyle::Default;
};

/// While one lives on a thread, what that thread adds to a root is dropped.
using BlockAddExceptions = ThreadScope<struct DropAdded>;

/// A text that the user typed where a number belongs. Its info is the text.
class Exception_StringIsInvalidNumber : public Exception {
public:
    explicit Exception_StringIsInvalidNumber(String text) : Exception(Result::WrongFormat, std::move(text)) {}
};

/// A fit could not be made. Its info is the path of the fitted object, and its second info, where there is one, a
/// sentence that says why.
class ObjectFitException : public Exception {
public:
    explicit ObjectFitException(Result code, String info = {}, String info2 = {})
        : Exception(ExceptionKind::ObjectFit, code, std::move(info), std::move(info2))
    {}
};

/// `info` is the file and `info2` the detail, such as the version that wrote it.
class FileReadException : public Exception {
    using Exception::Exception;
};

/// What a code means, as a sentence without its full stop.
String describe(Result code);

struct ExceptionManager {
    /// Adds to the current model's root, which reports it. Without a model it is reported at once.
    static void addException(const Exception& exception);
    static void addNewException(Result code, String info = {}, String info2 = {})
    {
        addException(Exception(code, std::move(info), std::move(info2)));
    }
};

/// A lock was asked for in an order that could deadlock.
struct LockingException : std::logic_error {
    LockingException(Result code, const char* text) : logic_error(text), code(code) {}
    Result code;
};

struct LockingException_WaitUnderLock : LockingException {
    LockingException_WaitUnderLock()
        : LockingException(Result::WaitUnderLock, "Waiting for the render thread while holding a lock")
    {}
};

struct LockingException_AllocSceneUnderAllocMain : LockingException {
    LockingException_AllocSceneUnderAllocMain()
        : LockingException(Result::AllocSceneUnderAllocMain, "Locking a busy scene under the model lock")
    {}
};

struct LockingException_GlobalAllocSceneUnderAllocScene : LockingException {
    LockingException_GlobalAllocSceneUnderAllocScene()
        : LockingException(Result::GlobalAllocSceneUnderAllocScene, "Locking a busy scene under another's lock")
    {}
};

struct LockingException_WaitForRenderSleepUnderAllocScene : LockingException {
    LockingException_WaitForRenderSleepUnderAllocScene()
        : LockingException(Result::WaitUnderLock, "Waiting for the render thread under its scene's lock")
    {}
};

} // namespace Yx
