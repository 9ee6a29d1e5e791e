#pragma once

#include "base/BaseNode.h"
#include "base/String.h"
#include "model/Exception.h"
#include "view3d/Yx3d.h"

#include <iosfwd>
#include <memory>

namespace Yx3d {

/// Is told what a VRML97 parse recognises, in the order of the text, and keeps the parse's error. The callbacks do
/// nothing here; a reader overrides those it needs. Only one parse runs in the process at a time, on one thread.
class VRMLParseSkel : public BaseNode {
    KW_CLASS(VRMLParseSkel, BaseNode)
public:
    VRMLParseSkel();

    /// The reader of the parse that is running; null outside one.
    static VRMLParseSkel* current();

    /// Parses the whole stream; a stream that is not good is left alone. Afterwards `getException` tells how it went.
    virtual void scanStream(std::istream& in, int options);
    /// Opens the file and parses it; one that cannot be opened is not parsed.
    virtual void scanFile(const char* fileName, int options);
    virtual void setDefaultOptions(int options) { defaultOptions = options; }
    /// Compares the header line with the reference header; false stops the parse.
    virtual bool verifyHeader(const char* line);

    virtual void beginProto(const char* /*name*/) {}
    virtual void endProto() {}
    /// The grammar reads no EXTERNPROTO to its end: a syntax error follows.
    virtual void beginExternProto(const char* /*name*/) {}
    virtual void beginScript(const char* /*name*/) {}
    virtual void endScript() {}
    virtual void addEventInDecl(const char* /*type*/, const char* /*name*/) {}
    virtual void addEventOutDecl(const char* /*type*/, const char* /*name*/) {}
    virtual void beginFieldDecl(const char* /*typeName*/, int /*type*/, const char* /*name*/) {}
    virtual void endFieldDecl() {}
    virtual void beginExposedFieldDecl(const char* /*typeName*/, int /*type*/, const char* /*name*/) {}
    virtual void endExposedFieldDecl() {}
    virtual void beginField(const char* /*name*/, int /*type*/) {}
    virtual void endField() {}
    /// `defName` is null for a node without DEF.
    virtual void beginNode(const char* /*typeName*/, const char* /*defName*/) {}
    virtual void endNode() {}
    virtual void use(const char* /*name*/) {}
    virtual void is(const char* /*name*/) {}
    /// One value of the current field, or one element of a list, as written.
    virtual void addFieldValue(const char* text) = 0;
    virtual void addRoute(const char* /*fromNode*/, const char* /*fromField*/, const char* /*toNode*/,
                          const char* /*toField*/)
    {}
    virtual void informSkip(const char* /*text*/) {}
    /// For a brace of a skipped body: non-zero while the body goes on.
    virtual int checkSkip(const char* /*text*/) { return 0; }
    virtual int mapExtIntFieldType(const char* /*name*/, int type) { return type; }
    /// The value token of the field `name` of the node being read; 0 when it has none.
    virtual int getFieldType(const char* /*name*/) { return 0; }
    /// Code 110: "line 3: "]" was not expected there", with the parser's words in brackets, which give the message,
    /// the line and the latest token.
    virtual void parseError(const char* message, int line, const char* text);
    /// Code 3, with the line and the message.
    virtual void parseFatal(const char* message);
    /// Code 3, with why the input could not be read on, a clause in lower case, and how far it was read.
    void readFailed(const char* why, int line);

    bool getMapFieldTypes() const { return mapFieldTypes; }
    void setMapTypeIds(bool on) { mapFieldTypes = on; }
    void setReferenceHeader(const String& header) { referenceHeader = header; }

    const Yx::Exception* getException() const { return exception.get(); }
    void setException(std::unique_ptr<Yx::Exception> replacement) { exception = std::move(replacement); }
    void setException(Result code, const String& info, const String& info2);

protected:
    /// The parser's own account of an error: "syntax error in line number 3 reading ']'".
    static String parserWords(const char* message, int line, const char* text);
    /// What stopped the parse where the parser reports `message`, with `text` the latest token, as a clause.
    static std::string whatStopped(std::string_view message, const char* text);

    int scanOptions = 0;
    int defaultOptions = 0;
    bool mapFieldTypes = false;
    String referenceHeader;
    std::unique_ptr<Yx::Exception> exception;
    /// Whether the text began with a header line, good or bad.
    bool headerRead = false;
    /// Whether the scan ended at a character that starts no token, and took what came before for the whole text.
    bool strayTextEnded = false;
};

} // namespace Yx3d
