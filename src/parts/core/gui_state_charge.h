// What loading a GUI state image makes beside its unpacked bytes: the
// components with their views, the messages, the activities and the script
// numbers. The writer and the reader count it with the same functions, one
// for each kind of record: the writer pads the image so that the limit of
// its stored bytes covers its unpacked bytes and this charge, the reader
// refuses an image once they pass it. The loaders and writers of the
// records add to the innermost scope alive; without one nothing is counted.
// A string a record copies out of the image is made only where the record's
// charge through the string leaves room (CStateRecordRoom), so that a load
// never makes more than its limit, not even within one record. Main thread
// only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/fileimage.h"
#include "foundation/size_limits.h"

namespace partsengine {

// What a record's load read only to charge it (a flat decoded whole), held
// by the record until its view shows it, so that the view finds it cached
// rather than reading it again.
using StateChargeHold = std::vector<std::shared_ptr<const void>>;

// A load's budget (or a writer's count) that the record loaders and
// writers find as the innermost one alive.
class CStateChargeScope {
public:
    // A negative limit counts without one (the writer's). A template's
    // build is charged as a load of its components' records would be (see
    // IsTemplateBuildCharging).
    explicit CStateChargeScope(int64_t limit = -1, bool templateBuild = false);
    ~CStateChargeScope();
    CStateChargeScope(const CStateChargeScope&) = delete;
    CStateChargeScope& operator=(const CStateChargeScope&) = delete;

    int64_t Total() const { return int64_t(m_budget.GetUsed()); }
    // Once past its limit, with the figure that passed it.
    bool Exceeded() const { return m_budget.IsExceeded(); }
    int64_t RefusedFigure() const { return int64_t(std::min<uint64_t>(m_budget.GetPassedAt(), INT64_MAX)); }

private:
    friend bool ChargeState(int64_t bytes);
    friend bool ChargeStateOnce(const std::string& key, int64_t bytes);
    friend bool IsStateChargedOnce(const std::string& key);
    friend bool StateChargeRoom(int64_t bytes);
    friend int64_t StateChargeLeft();

    friend bool IsTemplateBuildCharging();

    common::CLoadBudget m_budget;
    // What ChargeStateOnce charged already.
    std::unordered_set<std::string> m_sharedKeys;
    CStateChargeScope* m_outer;
    bool m_templateBuild;
};

// A record being read from an image whose reader has the StateCopyGuard: a
// string the record copies is made only where the record's charge for its
// bytes through the string's end still fits, as the record itself is
// charged whole once read (its writer charged it so, and a charge grows
// with the bytes, so no record that fits is refused for its strings). The
// charge takes the record's argument (a view type, a count) and its bytes.
class CStateRecordRoom {
public:
    using ChargeFor = int64_t (*)(int64_t argument, int64_t recordBytes);
    CStateRecordRoom(const fileimage::CFileImageAnalyser& reader, ChargeFor charge, int64_t argument = 0);
    ~CStateRecordRoom();
    CStateRecordRoom(const CStateRecordRoom&) = delete;
    CStateRecordRoom& operator=(const CStateRecordRoom&) = delete;

    // Once the record has told more of itself.
    void SetArgument(int64_t argument) { m_argument = argument; }

private:
    friend class CStateCopyGuard;

    size_t m_start;
    ChargeFor m_charge;
    int64_t m_argument;
    CStateRecordRoom* m_outer;
};

// For the reader of an image a scope charges: a string copied inside a
// record is checked as CStateRecordRoom says; one outside any record is
// charged as it is made (StateCopyCharge, which its writer charges too).
fileimage::ICopyGuard* StateCopyGuard();
int64_t StateCopyCharge(int64_t length);

// Whether a scope is counting: a writer that must read something to count
// it reads it only then.
bool IsStateCharging();
// Whether the innermost scope is a script's build of an activity template:
// the readers of a template's components then charge what a load of their
// saved records charges once read (a construction's build, a text's
// characters refused, a view's drawing). A GUI state load's own rebuild of
// a template charges its components as its activity entry counts them.
bool IsTemplateBuildCharging();
// What a script's build of a template of that stored size may make: the
// rule's share of its bytes, at least what a GUI state load may make
// whatever its size.
int64_t TemplateBuildLimit(int64_t storedBytes);
// Adds to the innermost scope; false once it is past its limit.
bool ChargeState(int64_t bytes);
// Adds to the innermost scope the first time it is given that key: what
// every record naming it shares (a game's picture held once however many
// parts show it) is charged once a load. False once the scope is past its
// limit, the key then left uncharged.
bool ChargeStateOnce(const std::string& key, int64_t bytes);
// Whether ChargeStateOnce charged the innermost scope for that key already:
// what is read only to be charged is then not read again.
bool IsStateChargedOnce(const std::string& key);
// Whether that much more still fits, adding nothing: a count read inside a
// record is checked so before anything is made for it, as the record is
// charged whole once read.
bool StateChargeRoom(int64_t bytes);
// What the innermost scope still holds (INT64_MAX without one): a reader in
// another module that bounds what it makes by a figure of its own is given
// this as that figure.
int64_t StateChargeLeft();

// A component record of that view type and size (its number and flag
// excluded): the component, its view as a fresh one of the type costs, and
// what the bytes past the type's own smallest record become (a list's item
// takes one byte and becomes a string).
int64_t ComponentRecordCharge(int32_t viewType, int64_t recordBytes);
// The least of them over every view type: a record's charge while its type
// is not yet read.
int64_t LeastComponentRecordCharge(int64_t recordBytes);
// What a component's slot makes when its number opens a new block or page
// of the registry.
int64_t ComponentSlotCharge(bool newBlock, bool newPage);
// A message with that many parameters, its record of that size.
int64_t MessageRecordCharge(int64_t variables, int64_t recordBytes);
// An activity entry: its names and keys, the template read and parsed
// again for it, and the components of the template it makes afresh (their
// charge as the caller counted it).
int64_t ActivityEntryCharge(int64_t recordBytes, int64_t templateBytes, int64_t madeCharge);
// The script numbers' record of that size.
int64_t ScriptNumbersCharge(int64_t recordBytes);
// What a string or number list in a record becomes for each of its bytes
// at most: the look-ahead of the readers that make lists from a count.
inline constexpr int64_t kStateChargePerListByte = 32;

}  // namespace partsengine
