/*
 * Turns a result code and up to two details into the one text that users and logs get, and passes
 * failures on. Both constructors and `setInfo` end in `composeText`, which stores the finished
 * text, so `what` only hands out a pointer to it. `ExceptionManager` gives a failure to the
 * current model's root, or without one calls `report`, which logs it and tells the application.
 */
#include "model/Exception.h"

#include "base/Log.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"

namespace Yx {

// The sentences carry no full stop because `composeText` may go on after them with a colon or a
// bracket.
String describe(Result code)
{
    switch (code) {
    case Result::Ok: return "Done";
    case Result::Failed: return "The operation failed";
    case Result::WrongKind: return "The data is not of the expected kind";
    case Result::UnexpectedKeyword:
    case Result::WrongFormat: return "The file is damaged or not of the expected kind";
    case Result::CannotOpen: return "The file cannot be opened";
    case Result::CannotWrite: return "The file cannot be written";
    case Result::NoUsableData: return "Some of the file's data is of no use";
    case Result::StreamError: return "The file is damaged or incomplete";
    case Result::NewerFile: return "The file was written by a newer version";
    case Result::UnknownKeyword: return "The file holds settings that this version does not know";
    case Result::UnknownClass: return "The file holds objects that this version does not know";
    case Result::OutOfMemory: return "There is not enough memory";
    case Result::Missing: return "Something that is needed is missing";
    case Result::OutOfRange: return "A stored value is out of range";
    case Result::TrailingData: return "The file has data after its end";
    case Result::NoTranslation: return "The node makes nothing of its own";
    case Result::WrongHeader: return "The file does not begin with the header of its format";
    case Result::ProtoNameInUse: return "A prototype's name is in use already";
    case Result::ProtoWithoutBody: return "A prototype has no node";
    case Result::UndefinedName: return "A node is used by a name that is not defined before";
    case Result::SyntaxError: return "The file has a syntax error";
    case Result::NothingToImport: return "The file holds nothing to import";
    case Result::TranslationFailed: return "Some of the file's content could not be shown";
    case Result::NoOpenGl:
    case Result::OpenGlRequired: return "The 3D view needs OpenGL 4.1, which the graphics driver does not offer";
    case Result::LinkNotOpened: return "The link could not be opened";
    case Result::MaterialMissing: return "A material file is missing";
    case Result::TextureMissing: return "A texture is missing";
    case Result::AllocSceneUnderAllocMain:
    case Result::GlobalAllocSceneUnderAllocScene:
    case Result::WaitUnderLock: return "A view was busy, so the operation was abandoned";
    // A code without words of its own still shows its number, so it can be told from others.
    default: return String("Error ") << static_cast<int>(code);
    }
}

Exception::Exception(Result code, String info, String info2)
    : m_code(code), m_info(std::move(info)), m_info2(std::move(info2))
{
    composeText();
}

Exception::Exception(ExceptionKind kind, Result code, String info, String info2)
    : m_code(code), m_kind(kind), m_info(std::move(info)), m_info2(std::move(info2))
{
    composeText();
}

// The text is composed anew, so a pointer taken from `what` before this call must not be used
// after it.
void Exception::setInfo(String info)
{
    m_info = std::move(info);
    composeText();
}

// With `CannotOpen`, info "a.txt" and second info "in use", the text is "The file cannot be
// opened: a.txt (in use)". With "The disk is full." as second info and no info, it is that
// sentence alone.
void Exception::composeText()
{
    // A whole sentence about the cause says more than the code's general words.
    if (m_info2.view().ends_with('.')) {
        m_text = (m_info.isEmpty() ? m_info2 : afterName(m_info, m_info2)).utf8();
        return;
    }
    String text = describe(m_code);
    if (!m_info.isEmpty())
        text << ": " << m_info;
    if (!m_info2.isEmpty())
        text << " (" << m_info2 << ")";
    m_text = text.utf8();
}

void Exception::report() const
{
    // Logged first, so the text is kept even where no application interface is there to show it.
    log(LogLevel::Error, what());
    if (const auto app = Models::the()->getAppInterface())
        app->reportException(*this);
}

// `GenericFunctor::run` sends what a functor throws here while the functor's own model is current,
// so the failure lands with that model.
void ExceptionManager::addException(const Exception& exception)
{
    if (const auto root = Models::theRoot())
        root->addException(exception);
    else
        exception.report();
}

} // namespace Yx
