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
    NoView = 3,        ///< From a node that is not shown in a view.
    UnexpectedKeyword = 4,
    WrongFormat = 11,
    CannotOpen = 14,
    CannotWrite = 15,
    StreamError = 18,
    NewerFile = 20,
    UnknownKeyword = 23,
    Cancelled = 23, ///< From an import that the user did not want.
    UnknownClass = 24,
    Busy = 24, ///< From an update that another one is running, or that has nothing left to do.
    OutOfMemory = 26,
    Missing = 27,
    NoTranslation = 29, ///< From a VRML node that makes nothing of its own.
    NoUsableData = 30,
    OutOfRange = 32,
    NoTriangles = 49, ///< A mesh of points that leave no triangle.
    ViewBusy = 99,
    ContextFailed = 101, ///< A GL context could not be made current, or set up.
    WouldFlipCamera = 102,
    WrongHeader = 103,       ///< The first line of a file is not the one its format begins with.
    ProtoNameInUse = 105,    ///< A VRML prototype with a name that is taken already.
    ProtoWithoutBody = 106,  ///< A VRML prototype without a node.
    UndefinedName = 109,     ///< A VRML USE of a name that no DEF defines, or of a node that is still open.
    SyntaxError = 110,       ///< From a reader, with the line.
    NothingToImport = 111,   ///< A file without anything to import.
    TranslationFailed = 112, ///< Some of a file's content could not be made into objects.
    NoScan = 116,            ///< A scan, or a scan's points, was expected.
    NoOpenGl = 161,
    LinkNotOpened = 169,
    TrailingData = 202,
    SphereNotFound = 210, ///< No sphere fits the points around a pick.
    PlaneNotFound = 212,  ///< No plane fits the points around a pick.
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
