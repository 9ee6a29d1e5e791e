#pragma once

#include "base/Namespaces.h"

namespace Kw_1_1 {

/// What a task, a reader or a writer reports. The numbers are part of the interface with the host.
enum class Result : int {
    Ok = 0,
    Failed = 1,
    WrongKind = 3,     ///< A value of the wrong kind, or a buffer that would not lock.
    ThreadRunning = 3, ///< From a view that could not be closed.
    NoPicture = 3,     ///< From a photographer.
    UnexpectedKeyword = 4,
    WrongFormat = 11,
    CannotOpen = 14,
    CannotWrite = 15,
    StreamError = 18,
    NewerFile = 20,
    UnknownKeyword = 23,
    Cancelled = 23, ///< From an import that the user did not want.
    UnknownClass = 24,
    OutOfMemory = 26,
    Missing = 27,
    NoUsableData = 30,
    OutOfRange = 32,
    NoTriangles = 49, ///< A mesh of points that leave no triangle.
    ViewBusy = 99,
    ContextFailed = 101, ///< A GL context could not be made current, or set up.
    WouldFlipCamera = 102,
    NoOpenGl = 161,
    TrailingData = 202,
    EmptyPictureInstead = 249,
    OpenGlRequired = 265,
    MaterialMissing = 268,
    TextureMissing = 269,
    AllocSceneUnderAllocMain = 0x8002,
    GlobalAllocSceneUnderAllocScene = 0x8003,
    WaitUnderLock = 0x8005,
};

/// Warnings are passed up but do not stop reading or writing. Any other code but Ok is severe.
bool isSevere(Result code);

/// Ok for success and for warnings, else the code itself.
inline Result severeErrorCode(Result code)
{
    return isSevere(code) ? code : Result::Ok;
}

/// The result of two steps together: the first severe code, else the first warning that says more than "unknown".
Result mergeResults(Result earlier, Result later);

} // namespace Kw_1_1
