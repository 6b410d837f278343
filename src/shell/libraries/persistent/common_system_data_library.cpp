/*
 * Keeps named, typed values that scripts set and get, and stores them in one zlib-packed file
 * through ISaveData. A name keeps the type it was first given, unless a load replaces the entry.
 * Load reads the file into the map, the setters mark the store as changed, and Save writes the
 * whole map back. The flags m_loaded and m_loadFailed decide whether Save may replace an existing
 * file, so a script should call Load before it sets values.
 */
#include "shell/libraries/persistent/common_system_data_library.h"

#include <bit>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "shell/libraries/persistent/persist_file.h"
#include "vm/hll_args.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace commonsystemdata {

namespace {

std::unique_ptr<CCommonSystemData>& CommonSystemDataStore() {
    static std::unique_ptr<CCommonSystemData> store;
    return store;
}

// Reads a type number and then the value that goes with it. The type is put into the property
// last, so a value that breaks off leaves the property's type untouched.
bool ReadCsdPropertyValue(fileimage::CFileImageAnalyser& reader, CProperty& property) {
    int32_t type = 0;
    if (!reader.ReadInt32(type)) return false;
    switch (type) {
    case kPropertyInt:
        if (!reader.ReadInt32(property.intValue)) return false;
        break;
    case kPropertyFloat:
        if (!reader.ReadFloat(property.floatValue)) return false;
        break;
    case kPropertyString:
        if (!reader.ReadString(property.stringValue)) return false;
        break;
    case kPropertyBool: {
        int32_t flag = 0;
        if (!reader.ReadInt32(flag)) return false;
        // Any number other than 0 counts as true, while Save writes 1 or 0.
        property.boolValue = flag != 0;
        break;
    }
    // The length of an unknown type's value is not known, so nothing after it could be read either
    // and the whole body fails.
    default: return false;
    }
    property.type = type;
    return true;
}

}  // namespace

CCommonSystemData::CCommonSystemData(common::CInterfacePtr<ISaveData> saveData) : m_saveData(std::move(saveData)) {}

CCommonSystemData::~CCommonSystemData() = default;

// Finds or makes the entry for a setter. Type 0 marks an entry just made, which takes the type
// asked for. After SetInt("volume", 5) a SetFloat on "volume" gets null, fails and leaves the 5 in
// place.
CProperty* CCommonSystemData::PropertyToSet(const std::string& name, int32_t type) {
    CProperty& property = m_properties[name];
    if (property.type != 0 && property.type != type) return nullptr;
    property.type = type;
    return &property;
}

const CProperty* CCommonSystemData::PropertyToGet(const std::string& name, int32_t type) const {
    // Looked up with find, as operator[] would add a typeless entry for every unknown name asked
    // for. A name held under another type is reported like a missing one.
    const auto it = m_properties.find(name);
    return it != m_properties.end() && it->second.type == type ? &it->second : nullptr;
}

bool CCommonSystemData::SetInt(const std::string& name, int32_t value) {
    CProperty* property = PropertyToSet(name, kPropertyInt);
    if (property) {
        property->intValue = value;
        // Set even when the value is the same as before; a refused set leaves the flag alone.
        m_changed = true;
    }
    return property != nullptr;
}

bool CCommonSystemData::SetFloat(const std::string& name, float value) {
    CProperty* property = PropertyToSet(name, kPropertyFloat);
    if (property) {
        property->floatValue = value;
        m_changed = true;
    }
    return property != nullptr;
}

bool CCommonSystemData::SetString(const std::string& name, const std::string& value) {
    CProperty* property = PropertyToSet(name, kPropertyString);
    if (property) {
        property->stringValue = value;
        m_changed = true;
    }
    return property != nullptr;
}

bool CCommonSystemData::SetBool(const std::string& name, bool value) {
    CProperty* property = PropertyToSet(name, kPropertyBool);
    if (property) {
        property->boolValue = value;
        m_changed = true;
    }
    return property != nullptr;
}

// Like the other getters, leaves value untouched when the name is missing or has another type.
bool CCommonSystemData::GetInt(const std::string& name, int32_t& value) const {
    const CProperty* property = PropertyToGet(name, kPropertyInt);
    if (property) value = property->intValue;
    return property != nullptr;
}

bool CCommonSystemData::GetFloat(const std::string& name, float& value) const {
    const CProperty* property = PropertyToGet(name, kPropertyFloat);
    if (property) value = property->floatValue;
    return property != nullptr;
}

bool CCommonSystemData::GetString(const std::string& name, std::string& value) const {
    const CProperty* property = PropertyToGet(name, kPropertyString);
    if (property) value = property->stringValue;
    return property != nullptr;
}

bool CCommonSystemData::GetBool(const std::string& name, bool& value) const {
    const CProperty* property = PropertyToGet(name, kPropertyBool);
    if (property) value = property->boolValue;
    return property != nullptr;
}

bool CCommonSystemData::Load() {
    m_loaded = false;
    // With no file there is nothing to lose, so this counts as loaded: values set so far stay, and
    // a later Save may create the file.
    if (!m_saveData.IsValid() || !m_saveData->Exists(kFileName)) {
        m_loaded = true;
        return true;
    }
    std::vector<uint8_t> image;
    if (!m_saveData->Read(kFileName, image) || image.empty()) {
        // Remembered so that Save can tell a file that could not be read from one that no script
        // tried to load.
        m_loadFailed = true;
        return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileReadFailed), kFileName));
    }
    std::vector<uint8_t> body;
    const persistfile::EUnpackResult unpacked = persistfile::UnpackZlibImage("CSD", image, body);
    // A file that reads whole now is the store's own again.
    m_loadFailed = !(unpacked == persistfile::EUnpackResult::Empty ||
                     (unpacked == persistfile::EUnpackResult::Body && DecodeBody(body)));
    m_loaded = !m_loadFailed;
    return m_loaded;
}

// Starts by emptying the map, so values set before the load are gone. When the body breaks off,
// the entries read up to then stay in the map and the result is false.
bool CCommonSystemData::DecodeBody(const std::vector<uint8_t>& body) {
    m_properties.clear();
    fileimage::CFileImageAnalyser reader(body.data(), body.size());
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!reader.ReadString(name)) return false;
        // An entry read whole replaces the name whatever its type was; a
        // broken one leaves no typeless name behind, which could be neither
        // set, read nor saved.
        CProperty property;
        if (!ReadCsdPropertyValue(reader, property)) {
            m_properties.erase(name);
            return false;
        }
        m_properties[name] = std::move(property);
    }
    return true;
}

bool CCommonSystemData::Save() {
    // Without a successful set there is nothing new to write, so a store that was just loaded
    // leaves the file alone.
    if (!m_changed) return true;
    // Stops only when a file exists and no load was tried. After a failed load the save goes on,
    // and WriteOverDamaged is told of the failure.
    if (!m_loaded && !m_loadFailed && m_saveData.IsValid() && m_saveData->Exists(kFileName)) {
        // Its values would replace the player's, which were never read.
        WriteLogLine(std::string(kFileName) + ": the game set values without loading the file first; the file is "
                     "kept as it was and they are not saved");
        // True, so that a caller does not take the deliberate skip for a failed write.
        return true;
    }
    fileimage::CFileImageMaker body;
    // The layout must match DecodeBody: the number of entries, then for each its name, its type
    // and its value. A changed order here would make existing files unreadable.
    body.WriteInt32(static_cast<int32_t>(m_properties.size()));
    for (const auto& [name, property] : m_properties) {
        body.WriteString(name);
        body.WriteInt32(property.type);
        switch (property.type) {
        case kPropertyInt: body.WriteInt32(property.intValue); break;
        // Stores the float's bits, not a rounded number: 1.0f goes out as the integer 1065353216,
        // and reading the same four bytes as a float gives 1.0f back exactly.
        case kPropertyFloat: body.WriteInt32(std::bit_cast<int32_t>(property.floatValue)); break;
        case kPropertyString: body.WriteString(property.stringValue); break;
        case kPropertyBool: body.WriteInt32(property.boolValue ? 1 : 0); break;
        // Gives up before anything is packed or written, so the file on disk stays as it was.
        default: return false;
        }
    }
    std::vector<uint8_t> image;
    if (!persistfile::PackZlibImage("CSD", body.GetVector(), image)) return false;
    return persistfile::WriteOverDamaged(m_saveData.Get(), kFileName, image, m_loadFailed);
}

bool CreateCommonSystemData() {
    // The old store is dropped without being saved; values still wanted must go through
    // SaveCommonSystemData first.
    CommonSystemDataStore().reset();
    CommonSystemDataStore() = std::make_unique<CCommonSystemData>(CreateSaveData());
    return true;
}

void DestroyCommonSystemData() { CommonSystemDataStore().reset(); }

CCommonSystemData* GetCommonSystemData() { return CommonSystemDataStore().get(); }

// Without a store there is nothing to save, which counts as success.
bool SaveCommonSystemData() {
    CCommonSystemData* store = GetCommonSystemData();
    return !store || store->Save();
}

void CommonSystemDataDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    // This check must come first, because the inner switch treats every index it does not list as
    // the bool getter.
    if (index >= kCsdFunctionCount) {
        result->SetInvalid();
        return;
    }
    CCommonSystemData* store = GetCommonSystemData();
    const vant3vm::SHLLArg* second = vant3vm::Arg(args, 1);
    bool ok = false;
    if (store) {
        // Load takes no arguments, so none is read for its name.
        const std::string name = index == kCsdLoad ? std::string() : vant3vm::StringArg(args, 0);
        switch (index) {
        case kCsdLoad: ok = store->Load(); break;
        case kCsdSetInt: ok = store->SetInt(name, vant3vm::IntArg(args, 1)); break;
        case kCsdSetFloat: ok = store->SetFloat(name, second ? second->GetFloat() : 0.0f); break;
        case kCsdSetString: ok = store->SetString(name, vant3vm::StringArg(args, 1)); break;
        case kCsdSetBool: ok = store->SetBool(name, vant3vm::BoolArg(args, 1)); break;
        case kCsdGetInt: {
            int32_t value = 0;
            // The script's variable is written only after a successful get. If no variable can be
            // reached, the result still tells whether the value exists.
            int32_t* out = second ? second->GetIntRef() : nullptr;
            ok = store->GetInt(name, value);
            if (ok && out) *out = value;
            break;
        }
        case kCsdGetFloat: {
            float value = 0.0f;
            float* out = second ? second->GetFloatRef() : nullptr;
            ok = store->GetFloat(name, value);
            if (ok && out) *out = value;
            break;
        }
        case kCsdGetString: {
            std::string value;
            IString* out = second ? second->GetStringObject() : nullptr;
            ok = store->GetString(name, value);
            if (ok && out) out->SetString(value.c_str());
            break;
        }
        default: {
            bool value = false;
            // The script's bool is reached through an int32_t, so it is written as 1 or 0.
            int32_t* out = second ? second->GetBoolRef() : nullptr;
            ok = store->GetBool(name, value);
            if (ok && out) *out = value ? 1 : 0;
            break;
        }
        }
    }
    // Without a store ok is still false, so a script sees a failed call and not an invalid
    // function.
    result->SetBool(ok);
}

void RegisterCommonSystemDataLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("CommonSystemData", &CommonSystemDataDispatch));
}

}  // namespace commonsystemdata
