// The faces of the resource archives: one archive object serving entries by
// name from one or more archive files, and the process-wide factory that
// keeps an archive in every numbered slot.
//
// Names are code-page texts. An archive compares them in their listed form
// (extension dropped, '/' taken as '\', ASCII letters lowered), so
// "CG\Title.QNT", "cg/title.png" and "CG\title" all name the entry it lists
// as "cg\title".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"

class IMemory;
class IString;

namespace vant3vm {
class IVMArray;
}

class IQPKFile : public IInterface {
public:
    // The entry's data, or its first `limit` bytes when limit is not 0, in a
    // new block whose one reference passes to the caller; null when the name
    // is missing or the data cannot be read.
    virtual IMemory* LoadEx(const char* name, uint32_t limit) = 0;
    virtual IMemory* Load(const char* name) = 0;
    virtual bool Exists(const char* name) = 0;
    // The archive file holding the entry's data, as the game folder names it
    // (one text for every entry of a file): what a reader bounds by that
    // file's size. Empty when the name is missing or the entries come from
    // no file.
    virtual std::string GetEntryFile(const char* name) = 0;
    virtual int GetEntryCount() = 0;
    // The listed form of entry n (entries in the order they were added; an
    // entry replaced by a later one of the same listed form moves to the end);
    // an empty text for an index out of range, nothing for a null out.
    virtual void GetEntryName(IString* out, int n) = 0;
    // Each replaces the result list and returns its length. An empty pattern
    // lists every entry; otherwise the pattern's listed form is looked for
    // anywhere in, at the start of, or at the end of each entry's listed form.
    virtual int Search(const char* pattern) = 0;
    virtual int SearchPrefix(const char* pattern) = 0;
    virtual int SearchSuffix(const char* pattern) = 0;
    // The listed forms of the entries whose listed form starts with the
    // pattern's, in list order, as SearchPrefix finds them, leaving the result
    // list as it is: the runtime's own listings of a slot the script also
    // searches must not replace the script's results.
    virtual std::vector<std::string> ListPrefix(const char* pattern) = 0;
    virtual int GetResultCount() = 0;
    // Like GetEntryName, over the last search's results.
    virtual void GetResultName(IString* out, int n) = 0;
    // With results: the array is allocated to their count and filled with
    // their listed forms. Without results (or for a null array): nothing.
    virtual void CopyResultsToArray(vant3vm::IVMArray* array) = 0;
    // Grows whenever an entry is added or replaced: what was found by
    // listing or searching the entries stands while it is the same.
    virtual uint64_t GetChangeCount() = 0;

protected:
    ~IQPKFile() = default;
};

class IQPKFactory : public IInterface {
public:
    // Whether "<name without extension>.qpk" exists in the game folder.
    virtual bool Exists(const char* name) = 0;
    // Reads the archive file "<name without extension>.qpk" into the slot's
    // archive; an archive file already read into it is not read again. A slot
    // without an archive gets one only when the file opens.
    virtual bool Open(int slot, const char* name) = 0;
    // The slot's archive, created empty on first use; never null. No
    // reference is added: the factory keeps the archive alive.
    virtual IQPKFile* GetArchive(int slot) = 0;
    // The slot's archive when one was made there (by an open or by
    // GetArchive); null otherwise, and nothing is made: a script asking
    // about slot numbers costs nothing for the slots it only asks about.
    virtual IQPKFile* FindArchive(int slot) = 0;

protected:
    ~IQPKFactory() = default;
};
