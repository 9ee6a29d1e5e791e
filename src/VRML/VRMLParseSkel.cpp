#include "VRML/VRMLParseSkel.h"

#include "VRML/VRMLScanning.h"
#include "storage/Files.h"

#include <cctype>
#include <fstream>
#include <mutex>

namespace Yx3d {
namespace {

VRMLParseSkel* running = nullptr;

/// The scanner and the grammar have one state for the process.
std::mutex& parseMutex()
{
    static std::mutex mutex;
    return mutex;
}

/// Registers the reader for the parse, and leaves scanner and grammar as they were at the start.
class ParseScope {
public:
    ParseScope(VRMLParseSkel& reader, std::istream& in) : m_lock(parseMutex())
    {
        running = &reader;
        vrmlStartScan(in);
    }
    ParseScope(const ParseScope&) = delete;
    ~ParseScope()
    {
        vrmlEndScan();
        running = nullptr;
    }

private:
    std::scoped_lock<std::mutex> m_lock;
};

} // namespace

VRMLParseSkel::VRMLParseSkel() : referenceHeader("#VRML V2.0 ") {}

VRMLParseSkel* VRMLParseSkel::current()
{
    return running;
}

void VRMLParseSkel::scanStream(std::istream& in, int options)
{
    if (!in.good())
        return;
    const ParseScope scope(*this, in);
    scanOptions = options;
    vrmlParse();
    strayTextEnded = vrmlScanStopped();
}

void VRMLParseSkel::scanFile(const char* fileName, int options)
{
    if (!fileName)
        return;
    std::ifstream in(fileName, std::ios::binary);
    if (in.is_open())
        scanStream(in, options);
}

bool VRMLParseSkel::verifyHeader(const char* line)
{
    headerRead = true;
    if (!line) {
        setException(Result::WrongHeader, {}, "(NULL)");
        return false;
    }
    if (referenceHeader.isEmpty()) {
        setException(Result::Missing, {}, {});
        return true;
    }
    const std::string reference = referenceHeader.stringAnsi();
    const std::string_view text(line);
    if (text.starts_with(reference))
        return true;
    // The text stands as it was read: bytes that are not UTF-8 are kept, and read as Latin-1.
    setException(Result::WrongHeader, {}, String(text.substr(0, text.ends_with('\n') ? text.size() - 1 : text.size())));
    return false;
}

String VRMLParseSkel::parserWords(const char* message, int line, const char* text)
{
    String words = String(message) << " in line number " << line;
    if (text)
        words << " reading '" << String(Yx::oneLine(text)) << "'";
    return words;
}

void VRMLParseSkel::parseError(const char* message, int line, const char* text)
{
    // The grammar stopped only because the scan did, at whatever follows the refused value.
    if (vrmlValueRefused()) {
        setException(Result::SyntaxError, {}, String("line ") << line << ": " << String(vrmlWhyNoValue()));
        return;
    }
    // The parser's own words follow in brackets, for whoever reads the log against the grammar.
    setException(Result::SyntaxError, {},
                 String("line ") << line << ": " << String(whatStopped(message, text)) << " ("
                                 << parserWords(message, line, text) << ")");
}

std::string VRMLParseSkel::whatStopped(std::string_view message, const char* text)
{
    // The grammar's stack is as deep as the nodes and lists are nested, and has a limit.
    if (message == "memory exhausted")
        return "its nodes are nested too deeply to be read";
    if (message == vrmlNestedList)
        return "\"[\" opens a list within a list";
    if (message == vrmlUnopenedList)
        return "\"]\" closes no list";
    if (std::string why = vrmlWhyNoValue(); !why.empty())
        return why;
    if (!text || !*text)
        return "the file ends in the middle of a statement";
    return Yx::quotedWord(text) + " was not expected there";
}

void VRMLParseSkel::parseFatal(const char* message)
{
    // The one fatal error that a file can cause; the others are faults of the scanner or of the machine.
    const bool tooLong = std::string_view(message) == "token too large, exceeds YYLMAX";
    const String what =
        tooLong ? String::printf("a word or string is longer than the %d characters that can be read", vrmlLongestToken)
                : String("the scan broke off");
    setException(Result::WrongKind, {}, String("Line ") << vrmlScanLine << ": " << what << " (" << message << ").");
}

void VRMLParseSkel::readFailed(const char* why, int line)
{
    std::string sentence(why);
    if (!sentence.empty())
        sentence[0] = char(std::toupper(static_cast<unsigned char>(sentence[0])));
    setException(Result::WrongKind, {}, String(sentence) << " (read up to line " << line << ").");
}

void VRMLParseSkel::setException(Result code, const String& info, const String& info2)
{
    exception = std::make_unique<Yx::Exception>(code, info, info2);
}

} // namespace Yx3d
