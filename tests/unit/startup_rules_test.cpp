// Tests of the start-up decisions without Win32: what the instance-mark probe found, and
// whether that is another launcher (101) or someone else's name (the run goes on).
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "startup/startup_rules.h"

namespace {

using Opening = InstanceMarkOpening;
using Owner = InstanceMarkOwner;
using Verdict = InstanceMarkVerdict;

struct MarkCase {
  const char* name;
  InstanceMarkProbe probe;
  Verdict verdict;
};

TEST(InstanceMark, OnlyAMarkOwnedByAdministratorsOrSystemIsAnotherLauncher) {
  const MarkCase cases[] = {
      {"name was free: this run's mark", {Opening::Created, Owner::NotRead}, Verdict::OwnMark},
      {"elevated run opens a launcher's mark", {Opening::OpenedExisting, Owner::Administrators},
       Verdict::AnotherLauncher},
      {"mark of a launcher run as SYSTEM", {Opening::OpenedExisting, Owner::LocalSystem}, Verdict::AnotherLauncher},
      {"unelevated run reads a launcher's mark", {Opening::ReadOnly, Owner::Administrators}, Verdict::AnotherLauncher},
      {"unelevated run reads a SYSTEM mark", {Opening::ReadOnly, Owner::LocalSystem}, Verdict::AnotherLauncher},
      {"mutex a user made, opened", {Opening::OpenedExisting, Owner::Other}, Verdict::NotALauncher},
      {"mutex a user made, read only", {Opening::ReadOnly, Owner::Other}, Verdict::NotALauncher},
      {"mutex without owner", {Opening::OpenedExisting, Owner::NotRead}, Verdict::NotALauncher},
      {"owner unreadable", {Opening::ReadOnly, Owner::NotRead}, Verdict::NotALauncher},
      {"deny-all mutex: may not open", {Opening::NotOpened, Owner::NotRead}, Verdict::NotALauncher},
      {"an event holds the name", {Opening::OtherKind, Owner::NotRead}, Verdict::NotALauncher},
      // An owner read from something that is not a mutex, or never opened, proves nothing.
      {"other kind, admin-owned", {Opening::OtherKind, Owner::Administrators}, Verdict::NotALauncher},
      {"not opened, admin owner", {Opening::NotOpened, Owner::Administrators}, Verdict::NotALauncher},
      // An Administrators' mutex of another name, reached through a link someone put at the name.
      {"admin mutex behind a link", {Opening::OpenedExisting, Owner::Administrators, true}, Verdict::NotALauncher},
      {"SYSTEM mutex behind a link, read only", {Opening::ReadOnly, Owner::LocalSystem, true}, Verdict::NotALauncher},
  };
  for (const MarkCase& c : cases) EXPECT_EQ(JudgeInstanceMark(c.probe), c.verdict) << c.name;
}

TEST(InstanceMark, OwnersAreRecognisedByTheirWellKnownSids) {
  EXPECT_EQ(ClassifyMarkOwner(L"S-1-5-32-544"), Owner::Administrators);
  EXPECT_EQ(ClassifyMarkOwner(L"S-1-5-18"), Owner::LocalSystem);
  for (const wchar_t* other : {L"S-1-5-21-0-0-0-1000", L"S-1-5-32-545", L"S-1-5-32-5440", L"S-1-5-19", L"S-1-1-0",
                               L"S-1-5-180", L"s-1-5-18x"}) {
    EXPECT_EQ(ClassifyMarkOwner(other), Owner::Other) << std::string(other, other + std::wcslen(other));
  }
  EXPECT_EQ(ClassifyMarkOwner(L""), Owner::NotRead);
}

struct DecisionCase {
  const char* name;
  Verdict inNamespace;
  Verdict global;
  bool anotherLauncher;
};

TEST(InstanceMark, TheNamespaceDecidesWhereItWasReached) {
  const DecisionCase cases[] = {
      {"no namespace, nothing at the name", Verdict::NotALauncher, Verdict::OwnMark, false},
      {"no namespace, a launcher's global mark", Verdict::NotALauncher, Verdict::AnotherLauncher, true},
      {"no namespace, someone else's name", Verdict::NotALauncher, Verdict::NotALauncher, false},
      {"namespace: this run's mark", Verdict::OwnMark, Verdict::OwnMark, false},
      {"namespace: this run's mark, global squatted", Verdict::OwnMark, Verdict::NotALauncher, false},
      // Only a launcher that did not reach the namespace leaves a global mark alone; the
      // namespace, which no one else can write, overrules it.
      {"namespace: this run's mark, a global mark", Verdict::OwnMark, Verdict::AnotherLauncher, false},
      {"namespace: another launcher", Verdict::AnotherLauncher, Verdict::OwnMark, true},
      {"namespace: another launcher, global squatted", Verdict::AnotherLauncher, Verdict::NotALauncher, true},
      {"namespace: another launcher, its global mark", Verdict::AnotherLauncher, Verdict::AnotherLauncher, true},
  };
  for (const DecisionCase& c : cases) {
    EXPECT_EQ(DecideAnotherInstance(c.inNamespace, c.global), c.anotherLauncher) << c.name;
  }
}

// An unelevated second run (the instance check comes before the administrator check): it
// cannot reach the namespace and may not open the mark fully, yet reads a launcher's owner.
TEST(InstanceMark, AnUnelevatedSecondRunStillSeesTheLauncher) {
  const InstanceMarkProbe read{Opening::ReadOnly, Owner::Administrators};
  EXPECT_TRUE(DecideAnotherInstance(Verdict::NotALauncher, JudgeInstanceMark(read)));
  const InstanceMarkProbe squatted{Opening::ReadOnly, Owner::Other};
  EXPECT_FALSE(DecideAnotherInstance(Verdict::NotALauncher, JudgeInstanceMark(squatted)));
}

// The descriptor's entries "(A;;<rights>;;;<trustee>)" after "O:<owner>D:<flags>".
struct Entry {
  std::wstring rights;
  std::wstring trustee;
};
std::vector<Entry> Entries(const std::wstring& sddl) {
  std::vector<Entry> entries;
  for (std::size_t open = sddl.find(L'('); open != std::wstring::npos; open = sddl.find(L'(', open + 1)) {
    const std::wstring ace = sddl.substr(open + 1, sddl.find(L')', open) - open - 1);
    std::vector<std::wstring> fields(1);
    for (const wchar_t c : ace) {
      if (c == L';') fields.emplace_back();
      else fields.back().push_back(c);
    }
    EXPECT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], L"A");
    EXPECT_EQ(fields[1], L"");  // nothing inherited from or passed to anything
    if (fields.size() == 6) entries.push_back({fields[2], fields[5]});
  }
  return entries;
}

TEST(InstanceMark, OnlyAdministratorsAndSystemMayTakeTheMarkOrTheNamespace) {
  for (const std::wstring& sddl : {InstanceMarkSecurityDescriptorText(), InstanceNamespaceSecurityDescriptorText()}) {
    // Owned by Administrators, a protected list (nothing inherited from the object directory).
    EXPECT_EQ(sddl.rfind(L"O:BAD:P(", 0), 0u) << std::string(sddl.begin(), sddl.end());
    bool administrators = false;
    bool system = false;
    for (const Entry& entry : Entries(sddl)) {
      if (entry.trustee == L"BA" || entry.trustee == L"SY") {
        EXPECT_EQ(entry.rights, L"GA");
        (entry.trustee == L"BA" ? administrators : system) = true;
      } else {
        // Anyone else may read the owner, nothing more.
        EXPECT_EQ(entry.trustee, L"WD");
        EXPECT_EQ(entry.rights, L"RC");
      }
    }
    EXPECT_TRUE(administrators);
    EXPECT_TRUE(system);
  }
  // The mark lets everyone read its owner; the namespace admits no one else at all.
  EXPECT_NE(InstanceMarkSecurityDescriptorText().find(L"(A;;RC;;;WD)"), std::wstring::npos);
  EXPECT_EQ(InstanceNamespaceSecurityDescriptorText().find(L"WD"), std::wstring::npos);
}

TEST(InstanceMark, TheNamesAreMachineWideOrInTheNamespace) {
  const std::wstring name = L"PQ Virtual Port Driver Installer";
  EXPECT_EQ(GlobalInstanceMarkName(name), L"Global\\" + name);
  const std::wstring alias = InstanceNamespaceAlias(name);
  EXPECT_FALSE(alias.empty());
  EXPECT_EQ(alias.find(L'\\'), std::wstring::npos);
  EXPECT_EQ(NamespacedInstanceMarkName(name).rfind(alias + L"\\", 0), 0u);
  EXPECT_GT(NamespacedInstanceMarkName(name).size(), alias.size() + 1);
}

// The machine-wide mark's own name, as the object manager gives it back: a mutex reached through
// a link at the name has its own, other name.
TEST(InstanceMark, OnlyTheMarksOwnObjectNameIsTheMark) {
  const std::wstring name = L"PQ Virtual Port Driver Installer";
  const struct {
    std::wstring objectName;
    bool expected;
  } cases[] = {
      {L"\\BaseNamedObjects\\PQ Virtual Port Driver Installer", true},
      {L"\\BASENAMEDOBJECTS\\pq virtual port driver installer", true},
      {L"\\BaseNamedObjects\\Some Service Mutex", false},
      {L"\\BaseNamedObjects\\PQ Virtual Port Driver Installer-decoy", false},
      {L"\\Sessions\\1\\BaseNamedObjects\\PQ Virtual Port Driver Installer", false},
      {L"\\BaseNamedObjects\\Global\\PQ Virtual Port Driver Installer", false},
      {L"PQ Virtual Port Driver Installer", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGlobalInstanceMarkObjectName(c.objectName, name), c.expected)
        << std::string(c.objectName.begin(), c.objectName.end());
  }
}

}  // namespace
