%{
// The statements of a VRML97 file, reported to the parse callbacks in the order of the text. There is no error
// recovery: the first error ends the parse.
#include "VRML/VRMLScanning.h"

#include <cstdlib>

namespace {

/// Frees an identifier's copy when the callback that uses it is done.
struct Owned {
    explicit Owned(char* text) : text(text) {}
    Owned(const Owned&) = delete;
    ~Owned() { std::free(text); }
    char* text;
};

Yx3d::VRMLParseSkel& skel()
{
    return *Yx3d::VRMLParseSkel::current();
}

/// Sets the scanner's expected value type for a field of a node, and begins the field.
void beginNodeField(const char* name)
{
    int type = skel().getFieldType(name);
    if (skel().getMapFieldTypes())
        type = skel().mapExtIntFieldType(name, type);
    Yx3d::vrmlExpect(type);
    skel().beginField(name, type);
}

int vrmlyylex()
{
    return Yx3d::vrmlScan();
}

void vrmlyyerror(const char* message)
{
    if (!Yx3d::vrmlScanFailed())
        skel().parseError(message, Yx3d::vrmlScanLine, Yx3d::vrmlLastText());
}

} // namespace
%}

%define api.prefix {vrmlyy}

%union {
    char* text;
    int type;
}

%token DEF 258
%token USE 259
%token ROUTE 260
%token PERIOD 261
%token TO 262
%token LBRACE 263
%token RBRACE 264
%token <text> ID 265
%token PROTO 266
%token LBRACKET 267
%token RBRACKET 268
%token EXTERNPROTO 269
%token IS 270
%token EVENTIN 271
%token EVENTOUT 272
%token EXPOSEDFIELD 273
%token FIELD 274
%token SCRIPT 275
%token NULLTOKEN 276
%token V_SFBOOL 277
%token V_SFCOLOR 278
%token V_SFFLOAT 279
%token V_SFIMAGE 280
%token V_SFINT32 281
%token V_SFNODE 282
%token V_SFROTATION 283
%token V_SFSTRING 284
%token V_SFTIME 285
%token V_SFVEC2F 286
%token V_SFVEC3F 287
%token V_MFCOLOR 288
%token V_MFFLOAT 289
%token V_MFINT32 290
%token V_MFNODE 291
%token V_MFROTATION 292
%token V_MFSTRING 293
%token V_MFTIME 294
%token V_MFVEC2F 295
%token V_MFVEC3F 296
%token V_MFCOLOR4F 317
%token V_MFCOLOR4I 318
%token V_MFCOLOR3F 319
%token V_MFMATRIX 320
%token V_MFPNT2F 321
%token V_MFPNT3F 322
%token V_MFPNT4F 323
%token V_MFVEC4F 324
%token V_MFPLANE 325
%token V_SFCOLOR4F 326
%token V_SFCOLOR4I 327
%token V_SFCOLOR3F 328
%token V_SFMATRIX 329
%token V_SFPNT2F 330
%token V_SFPNT3F 331
%token V_SFPNT4F 332
%token V_SFVEC4F 333
%token V_SFPLANE 334
%token V_EXTTYPE 335
%token MFCOLOR 297
%token MFFLOAT 298
%token MFINT32 299
%token MFNODE 300
%token MFROTATION 301
%token MFSTRING 302
%token MFTIME 303
%token MFVEC2F 304
%token MFVEC3F 305
%token SFBOOL 306
%token SFCOLOR 307
%token SFFLOAT 308
%token SFIMAGE 309
%token SFINT32 310
%token SFNODE 311
%token SFROTATION 312
%token SFSTRING 313
%token SFTIME 314
%token SFVEC2F 315
%token SFVEC3F 316
%token MFCOLOR4F 336
%token MFCOLOR4I 337
%token MFCOLOR3F 338
%token MFMATRIX 339
%token MFPNT2F 340
%token MFPNT3F 341
%token MFPNT4F 342
%token MFVEC4F 343
%token MFPLANE 344
%token SFCOLOR4F 345
%token SFCOLOR4I 346
%token SFCOLOR3F 347
%token SFMATRIX 348
%token SFPNT2F 349
%token SFPNT3F 350
%token SFPNT4F 351
%token SFVEC4F 352
%token SFPLANE 353
%token EXTTYPE 354
%token SKIPPED 355

%type <type> fieldType
%destructor { std::free($$); } <text>

%%

vrmlScene
    : statements
    ;

statements
    : %empty
    | statements statement
    ;

statement
    : nodeStatement
    | protoStatement
    | routeStatement
    ;

nodeStatement
    : node
    | USE ID { const Owned name($2); skel().use(name.text); }
    ;

/* Identifiers stay on the stack until their rule is reduced, and are freed there. */
node
    : ID LBRACE { skel().beginNode($1, nullptr); } nodeBody RBRACE { std::free($1); skel().endNode(); }
    | definedNode
    | SCRIPT LBRACE { skel().beginNode("Script", nullptr); } scriptBody RBRACE { skel().endNode(); }
    ;

definedNode
    : DEF ID ID LBRACE { skel().beginNode($3, $2); } nodeBody RBRACE
      { std::free($2); std::free($3); skel().endNode(); }
    | DEF ID SCRIPT LBRACE { skel().beginNode("Script", $2); } scriptBody RBRACE { std::free($2); skel().endNode(); }
    ;

nodeBody
    : %empty
    | nodeBody nodeBodyElement
    ;

nodeBodyElement
    : field
    | routeStatement
    | protoStatement
    ;

field
    : ID { beginNodeField($1); } fieldRest { std::free($1); }
    ;

fieldRest
    : IS ID { const Owned name($2); skel().is(name.text); skel().endField(); }
    | fieldValue { skel().endField(); }
    ;

fieldValue
    : V_SFNODE sfnodeValue
    | V_MFNODE mfnodeValue
    | skippedValue
    | V_SFBOOL
    | V_SFCOLOR
    | V_SFFLOAT
    | V_SFIMAGE
    | V_SFINT32
    | V_SFROTATION
    | V_SFSTRING
    | V_SFTIME
    | V_SFVEC2F
    | V_SFVEC3F
    | V_MFCOLOR
    | V_MFFLOAT
    | V_MFINT32
    | V_MFROTATION
    | V_MFSTRING
    | V_MFTIME
    | V_MFVEC2F
    | V_MFVEC3F
    | V_MFCOLOR4F
    | V_MFCOLOR4I
    | V_MFCOLOR3F
    | V_MFMATRIX
    | V_MFPNT2F
    | V_MFPNT3F
    | V_MFPNT4F
    | V_MFVEC4F
    | V_MFPLANE
    | V_SFCOLOR4F
    | V_SFCOLOR4I
    | V_SFCOLOR3F
    | V_SFMATRIX
    | V_SFPNT2F
    | V_SFPNT3F
    | V_SFPNT4F
    | V_SFVEC4F
    | V_SFPLANE
    | V_EXTTYPE
    ;

sfnodeValue
    : node
    | USE ID { const Owned name($2); skel().use(name.text); }
    | NULLTOKEN
    ;

mfnodeValue
    : nodeStatement
    | LBRACKET nodeStatements RBRACKET
    ;

nodeStatements
    : %empty
    | nodeStatements nodeStatement
    ;

/* A node that a skipped body gives a name is read; the skipping goes on after it. */
skippedValue
    : skippedElement
    | skippedValue skippedElement
    ;

skippedElement
    : SKIPPED
    | definedNode { Yx3d::vrmlExpect(SKIPPED); }
    ;

scriptBody
    : %empty
    | scriptBody scriptBodyElement
    ;

scriptBodyElement
    : field
    | EVENTIN fieldType ID { std::free($3); }
    | EVENTIN fieldType ID IS ID { std::free($3); const Owned name($5); skel().is(name.text); }
    | EVENTOUT fieldType ID { std::free($3); }
    | EVENTOUT fieldType ID IS ID { std::free($3); const Owned name($5); skel().is(name.text); }
    | FIELD fieldType ID
      {
          Yx3d::vrmlExpect($2);
          skel().beginFieldDecl(Yx3d::vrmlTypeName($2), $2, $3);
      }
      fieldDeclRest { std::free($3); }
    ;

fieldDeclRest
    : IS ID { const Owned name($2); skel().is(name.text); skel().endFieldDecl(); }
    | fieldValue { skel().endFieldDecl(); }
    ;

protoStatement
    : proto
    | externproto
    ;

proto
    : PROTO ID { skel().beginProto($2); } LBRACKET interfaceDeclarations RBRACKET
      LBRACE protoBody RBRACE { std::free($2); skel().endProto(); }
    ;

protoBody
    : %empty
    | protoBody protoBodyElement
    ;

protoBodyElement
    : node
    | protoStatement
    ;

interfaceDeclarations
    : %empty
    | interfaceDeclarations interfaceDeclaration
    ;

interfaceDeclaration
    : EVENTIN fieldType ID { skel().addEventInDecl(Yx3d::vrmlTypeName($2), $3); std::free($3); }
    | EVENTOUT fieldType ID { skel().addEventOutDecl(Yx3d::vrmlTypeName($2), $3); std::free($3); }
    | FIELD fieldType ID
      {
          Yx3d::vrmlExpect($2);
          skel().beginFieldDecl(Yx3d::vrmlTypeName($2), $2, $3);
      }
      fieldValue { std::free($3); skel().endFieldDecl(); }
    | EXPOSEDFIELD fieldType ID
      {
          Yx3d::vrmlExpect($2);
          skel().beginExposedFieldDecl(Yx3d::vrmlTypeName($2), $2, $3);
      }
      fieldValue { std::free($3); skel().endExposedFieldDecl(); }
    ;

externproto
    : EXTERNPROTO ID { skel().beginExternProto($2); } LBRACKET externInterfaceDeclarations RBRACKET V_MFSTRING
      { std::free($2); }
    ;

externInterfaceDeclarations
    : %empty
    | externInterfaceDeclarations externInterfaceDeclaration
    ;

externInterfaceDeclaration
    : EVENTIN fieldType ID { std::free($3); }
    | EVENTOUT fieldType ID { std::free($3); }
    | FIELD fieldType ID { std::free($3); }
    | EXPOSEDFIELD fieldType ID { std::free($3); }
    ;

routeStatement
    : ROUTE ID PERIOD ID TO ID PERIOD ID
      {
          const Owned from($2), out($4), to($6), in($8);
          skel().addRoute(from.text, out.text, to.text, in.text);
      }
    ;

fieldType
    : MFCOLOR { $$ = V_MFCOLOR; }
    | MFFLOAT { $$ = V_MFFLOAT; }
    | MFINT32 { $$ = V_MFINT32; }
    | MFNODE { $$ = V_MFNODE; }
    | MFROTATION { $$ = V_MFROTATION; }
    | MFSTRING { $$ = V_MFSTRING; }
    | MFTIME { $$ = V_MFTIME; }
    | MFVEC2F { $$ = V_MFVEC2F; }
    | MFVEC3F { $$ = V_MFVEC3F; }
    | SFBOOL { $$ = V_SFBOOL; }
    | SFCOLOR { $$ = V_SFCOLOR; }
    | SFFLOAT { $$ = V_SFFLOAT; }
    | SFIMAGE { $$ = V_SFIMAGE; }
    | SFINT32 { $$ = V_SFINT32; }
    | SFNODE { $$ = V_SFNODE; }
    | SFROTATION { $$ = V_SFROTATION; }
    | SFSTRING { $$ = V_SFSTRING; }
    | SFTIME { $$ = V_SFTIME; }
    | SFVEC2F { $$ = V_SFVEC2F; }
    | SFVEC3F { $$ = V_SFVEC3F; }
    | MFCOLOR4F { $$ = V_MFCOLOR4F; }
    | MFCOLOR4I { $$ = V_MFCOLOR4I; }
    | MFCOLOR3F { $$ = V_MFCOLOR3F; }
    | MFMATRIX { $$ = V_MFMATRIX; }
    | MFPNT2F { $$ = V_MFPNT2F; }
    | MFPNT3F { $$ = V_MFPNT3F; }
    | MFPNT4F { $$ = V_MFPNT4F; }
    | MFVEC4F { $$ = V_MFVEC4F; }
    | MFPLANE { $$ = V_MFPLANE; }
    | SFCOLOR4F { $$ = V_SFCOLOR4F; }
    | SFCOLOR4I { $$ = V_SFCOLOR4I; }
    | SFCOLOR3F { $$ = V_SFCOLOR3F; }
    | SFMATRIX { $$ = V_SFMATRIX; }
    | SFPNT2F { $$ = V_SFPNT2F; }
    | SFPNT3F { $$ = V_SFPNT3F; }
    | SFPNT4F { $$ = V_SFPNT4F; }
    | SFVEC4F { $$ = V_SFVEC4F; }
    | SFPLANE { $$ = V_SFPLANE; }
    | EXTTYPE { $$ = V_EXTTYPE; }
    ;

%%

namespace Yx3d {

void vrmlParse()
{
    vrmlyyparse();
    vrmlyychar = VRMLYYEMPTY;
}

} // namespace Yx3d
