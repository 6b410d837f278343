// The statements of a scenario function, one object each in a flat list:
// a call of a script function, a message, an `if` test on a function's
// return value, and opening and closing braces (blocks are statements of
// their own; the script pairs them). Texts are index lists into the
// function's character table. Each statement writes and reads its own fields
// of a compiled scenario image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adv/char_map.h"
#include "foundation/interface.h"

class IDebugFile;

namespace fileimage {
class CFileImageBitAnalyser;
class CFileImageBitMaker;
}  // namespace fileimage

namespace advengine {

enum EStatementKind : int {
    kStatementNone = 0,
    kStatementCall = 1,
    kStatementMessage = 2,
    kStatementIf = 3,
    kStatementOpenBrace = 4,
    kStatementCloseBrace = 5,
};

// The kinds of a call argument's value.
enum EValueKind : int {
    kValueEmpty = 0,
    kValueInt = 1,
    kValueFloat = 2,
    kValueBool = 3,
    kValueString = 4,
    kValueName = 5,
};

class ILineSyntax : public IInterface {
public:
    virtual int GetKind() = 0;
    // The display text, decoded through the table.
    virtual void GetText(std::string& out, const CCharMap& charMap) = 0;
    virtual int GetLine() = 0;
    virtual int GetColumn() = 0;
    // The statement's fields of an image, without its kind.
    virtual bool Save(fileimage::CFileImageBitMaker& maker) = 0;
    virtual bool Load(fileimage::CFileImageBitAnalyser& reader) = 0;
    virtual void Notify(int32_t newCount) = 0;
    virtual ~ILineSyntax() = default;
};

// One call argument, evaluated on request to the type the called function
// expects. A name is a script constant of the debug information first, then
// a script global.
class CValueSyntax {
public:
    CValueSyntax() = default;
    CValueSyntax(const CValueSyntax&) = default;
    CValueSyntax& operator=(const CValueSyntax&) = default;
    CValueSyntax(CValueSyntax&&) noexcept = default;
    CValueSyntax& operator=(CValueSyntax&&) noexcept = default;
    virtual ~CValueSyntax() = default;

    // The value kind (1 to 4) a name resolves to; 0 for a name of no known
    // kind and for an empty argument.
    int GetType(const IDebugFile* debugFile, const CCharMap& charMap) const;
    bool ToInt(int32_t& out, const IDebugFile* debugFile, const CCharMap& charMap) const;
    bool ToFloat(float& out, const IDebugFile* debugFile, const CCharMap& charMap) const;
    bool ToBool(bool& out, const IDebugFile* debugFile, const CCharMap& charMap) const;
    bool ToString(std::string& out, const IDebugFile* debugFile, const CCharMap& charMap) const;

    bool negative = false;
    CIndexList text;
    int valueKind = kValueEmpty;
};

// What every statement keeps.
class CLineSyntax : public common::SuicideRefCounter<ILineSyntax> {
public:
    void GetText(std::string& out, const CCharMap& charMap) override { out = charMap.Decode(text); }
    int GetLine() override { return line; }
    int GetColumn() override { return column; }

    CIndexList text;
    int line = 0;
    int column = 0;
};

class CFunctionCallSyntax final : public CLineSyntax {
public:
    int GetKind() override { return kStatementCall; }
    bool Save(fileimage::CFileImageBitMaker& maker) override;
    bool Load(fileimage::CFileImageBitAnalyser& reader) override;
    // As Load, the arguments spending their count of `objectsLeft`: false,
    // with none of them made, when it is more than is left.
    bool Load(fileimage::CFileImageBitAnalyser& reader, int64_t& objectsLeft);

    CIndexList name;
    std::vector<CValueSyntax> arguments;
};

class CMessageSyntax final : public CLineSyntax {
public:
    int GetKind() override { return kStatementMessage; }
    bool Save(fileimage::CFileImageBitMaker& maker) override;
    bool Load(fileimage::CFileImageBitAnalyser& reader) override;

    CIndexList message;
};

class CIFSyntax final : public CLineSyntax {
public:
    int GetKind() override { return kStatementIf; }
    bool Save(fileimage::CFileImageBitMaker& maker) override;
    bool Load(fileimage::CFileImageBitAnalyser& reader) override;

    CIndexList functionName;
    CIndexList argument;
    int32_t value = 0;
    bool lowerCase = false;
};

class CBlockSyntax final : public CLineSyntax {
public:
    int GetKind() override { return open ? kStatementOpenBrace : kStatementCloseBrace; }
    bool Save(fileimage::CFileImageBitMaker& maker) override;
    bool Load(fileimage::CFileImageBitAnalyser& reader) override;

    bool open = true;
};

// The index lists and the character table of an image.
bool ReadIndexList(fileimage::CFileImageBitAnalyser& reader, CIndexList& out);
bool ReadByteList(fileimage::CFileImageBitAnalyser& reader, std::vector<uint8_t>& out);
void WriteIndexList(fileimage::CFileImageBitMaker& maker, const CIndexList& list);
void WriteByteList(fileimage::CFileImageBitMaker& maker, const std::vector<uint8_t>& list);

}  // namespace advengine
