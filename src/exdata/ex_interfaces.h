// The faces through which every module reads EX data: one array, one table,
// one tree of named values, one loaded source and an ordered list of sources.
//
// Array, table and tree readers are not reference counted: they belong to the
// source they came from and stay valid while that source lives and is not
// reloaded. Queries never fail loudly: a wrong name, index or type answers 0,
// false, -1, null or the caller's default.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/interface.h"

class IString;

namespace vant3vm {
class IVMArray;
}

class IEXArrayReader {
public:
    // 0 for an index out of range.
    virtual int GetType(int index) = 0;
    virtual bool Exists(int index) = 0;
    virtual int GetSize() = 0;
    // An int element; a float one truncated toward zero; else the default.
    virtual int GetInt(int index, int defaultValue) = 0;
    // A float element; an int one converted; else the default.
    virtual float GetFloat(int index, float defaultValue) = 0;
    // Nothing for a null out; a string element, else the default.
    virtual void GetString(IString* out, int index, const char* defaultValue) = 0;

protected:
    // Owned by the source the reader came from, never deleted through it.
    virtual ~IEXArrayReader() = default;
};

class IEXTableReader {
public:
    virtual int GetType(int row, int column) = 0;
    virtual bool Exists(int row, int column) = 0;
    virtual int GetRowCount() = 0;
    // The number of column formats, which need not match a row's cell count.
    virtual int GetColumnCount() = 0;
    virtual int GetInt(int row, int column, int defaultValue) = 0;
    virtual float GetFloat(int row, int column, float defaultValue) = 0;
    virtual void GetString(IString* out, int row, int column, const char* defaultValue) = 0;
    // -1 when the table has no key column or no row holds the key.
    virtual int FindRowByStringKey(const char* key) = 0;
    virtual int FindRowByIntKey(int key) = 0;
    // The first column of that exact name (bytes, case-sensitive), or -1.
    virtual int FindColumn(const char* name) = 0;
    virtual bool GetColumnName(IString* out, int column) = 0;

protected:
    // Owned by the source the reader came from, never deleted through it.
    virtual ~IEXTableReader() = default;
};

// Names may be dotted paths into trees (see exfile::SplitDefinePath). On a
// whole source every name-taking query accepts a path; on a tree node only
// GetType, Exists, GetInt, GetFloat and GetString do, and Find, GetTable and
// GetArray take one child name.
class IEXTreeReader {
public:
    virtual int GetType(const char* name) = 0;
    virtual bool Exists(const char* name) = 0;
    virtual int GetInt(const char* name, int defaultValue) = 0;
    virtual float GetFloat(const char* name, float defaultValue) = 0;
    virtual void GetString(IString* out, const char* name, const char* defaultValue) = 0;
    // Sub-trees (nodes without a value) and values.
    virtual int GetTreeCount() = 0;
    virtual int GetValueCount() = 0;
    virtual bool GetTreeName(IString* out, int n) = 0;
    virtual bool GetValueName(IString* out, int n) = 0;
    virtual IEXTreeReader* Find(const char* name) = 0;
    virtual IEXTableReader* GetTable(const char* name) = 0;
    virtual IEXArrayReader* GetArray(const char* name) = 0;

protected:
    // Owned by the source the reader came from, never deleted through it.
    virtual ~IEXTreeReader() = default;
};

// One loaded source. It is also the tree reader of its own top level, so a
// holder of the source reaches its values by a plain conversion.
class IEXReader : public IInterface, public IEXTreeReader {
public:
    // Reads the remembered source again into an emptied set; true when
    // nothing was ever loaded.
    virtual bool Reload() = 0;
    // Appends names to the script array, keeping what it holds: with path ""
    // the top-level trees (values), otherwise the children without (with) a
    // value of the node at the path. False for a null array, a missing node
    // or a store into the array that fails.
    virtual bool GetTreeNames(vant3vm::IVMArray* array, const char* path) = 0;
    virtual bool GetValueNames(vant3vm::IVMArray* array, const char* path) = 0;

protected:
    ~IEXReader() override = default;
};

// Sources asked front to back: the first that knows a name answers it, and
// definitions are never combined across sources.
class IEXReaderList : public IEXReader {
public:
    // False for a null reader; the list takes a reference of its own.
    virtual bool AddFront(IEXReader* reader) = 0;
    virtual bool AddBack(IEXReader* reader) = 0;
    // Takes out (and releases) every entry holding the reader.
    virtual void Remove(IEXReader* reader) = 0;
    // The entries front to back, and all of them set at once (null ones left
    // out), for changes worked out together.
    virtual std::vector<common::CInterfacePtr<IEXReader>> GetEntries() = 0;
    virtual void SetEntries(std::vector<common::CInterfacePtr<IEXReader>> readers) = 0;

protected:
    ~IEXReaderList() override = default;
};
