// The install step of the update road, shared by the install dialog and the
// unattended run.

#include "app/shared_state.h"
#include "app/update_engine.h"
#include "core/reg_ini_file.h"
#include "platform/atomic_copy.h"
#include "platform/folders.h"

AnsiString UpdateIdentifier(std::string_view updateList) {
  const size_t end = updateList.find("\r\n");
  return end == std::string_view::npos ? AnsiString() : AnsiString(updateList.substr(0, end));
}

TUpdateOutcome InstallUpdate() {
  const AnsiString target = platform::GetSystemDirectory() + "\\qdztempl.dll";
  const AnsiString source = platform::GetCurrentDirectory() + "\\qd.upd";
  // The copy replaces the installed database in one step, so a copy that
  // stops half-way leaves the old database whole rather than a broken one.
  if (!platform::CopyFileAtomic(source, target)) return {TUpdateResult::InstallBlocked, {}};
  const AnsiString identifier = UpdateIdentifier(NewUpdateText);
  TRegIniFile registry("SOFTWARE\\Talvesk");
  registry.SetRootKey(platform::HkeyLocalMachine);
  // The machine-wide key is made by the product's installer; when it is
  // missing the write below reports it.
  registry.OpenKey("SOFTWARE\\Talvesk", false);
  registry.WriteString("", "CurrentUpdate", identifier);
  // A signed update records its serial, so that an older one is refused
  // later; an unsigned road writes nothing more.
  if (NewUpdateSerial != 0)
    registry.WriteString("", "UpdateSerial", IntToStr(static_cast<int64_t>(NewUpdateSerial)));
  return {};
}
