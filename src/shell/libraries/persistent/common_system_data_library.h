// The common system data: typed values under names, kept for the whole game
// (not per saved game) in "CommonSystemData.sav" of the save folder, and the
// script's "CommonSystemData" library over them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/interface.h"
#include "foundation/savedata.h"

namespace vant3vm {
struct SHLLArg;
struct SVMValue;
}  // namespace vant3vm

namespace commonsystemdata {

enum ECommonSystemDataFunction : unsigned {
    kCsdLoad = 0,
    kCsdSetInt = 1,
    kCsdSetFloat = 2,
    kCsdSetString = 3,
    kCsdSetBool = 4,
    kCsdGetInt = 5,
    kCsdGetFloat = 6,
    kCsdGetString = 7,
    kCsdGetBool = 8,
    kCsdFunctionCount = 9,
};

enum EPropertyType : int32_t {
    kPropertyInt = 1,
    kPropertyFloat = 2,
    kPropertyString = 3,
    kPropertyBool = 4,
};

class CProperty {
public:
    virtual ~CProperty() = default;

    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    bool boolValue = false;
};

class CCommonSystemData {
public:
    explicit CCommonSystemData(common::CInterfacePtr<ISaveData> saveData);
    virtual ~CCommonSystemData();
    CCommonSystemData(const CCommonSystemData&) = delete;
    CCommonSystemData& operator=(const CCommonSystemData&) = delete;

    // True for a missing file and for one read and decoded whole.
    bool Load();
    // Writes only what a set changed, and only over a file this store read
    // (or where there is none): a store the script never loaded holds none of
    // the player's values, and writing it would put an empty file in their
    // place. True when there was nothing to write.
    bool Save();

    // A name keeps the type it was first set with: a set of another type is
    // refused and changes nothing.
    bool SetInt(const std::string& name, int32_t value);
    bool SetFloat(const std::string& name, float value);
    bool SetString(const std::string& name, const std::string& value);
    bool SetBool(const std::string& name, bool value);
    // False, with the output untouched, for a missing name or another type.
    bool GetInt(const std::string& name, int32_t& value) const;
    bool GetFloat(const std::string& name, float& value) const;
    bool GetString(const std::string& name, std::string& value) const;
    bool GetBool(const std::string& name, bool& value) const;

    static constexpr const char* kFileName = "CommonSystemData.sav";

private:
    // The property to set: a new one, or the existing one of that type.
    CProperty* PropertyToSet(const std::string& name, int32_t type);
    const CProperty* PropertyToGet(const std::string& name, int32_t type) const;
    bool DecodeBody(const std::vector<uint8_t>& body);

    common::CInterfacePtr<ISaveData> m_saveData;
    std::map<std::string, CProperty> m_properties;
    // The file was there but could not be read whole: it is moved aside
    // before the next save writes over its place.
    bool m_loadFailed = false;
    // A load found the file missing or read it whole.
    bool m_loaded = false;
    // A set succeeded since the store was made.
    bool m_changed = false;
};

// Factory step of every start: a new, empty store (not loaded). Always true.
bool CreateCommonSystemData();
void DestroyCommonSystemData();
CCommonSystemData* GetCommonSystemData();
// The store's save, when it exists; true without one.
bool SaveCommonSystemData();

void CommonSystemDataDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args);
void RegisterCommonSystemDataLibrary();

}  // namespace commonsystemdata
