#include "app/copy_form.h"

#include "app/form_descs.h"
#include "app/update_engine.h"
#include "ui/dialogs.h"

TCopyForm::TCopyForm(ui::TApplication& app) : Form(app.CreateForm(CopyFormDesc(), handlers())) {}

ui::THandlers TCopyForm::handlers() {
  return {{"Button1Click", [this] { Button1Click(); }},
          {"Button2Click", [this] { Button2Click(); }}};
}

void TCopyForm::Button1Click() {
  Form.Close();
}

void TCopyForm::Button2Click() {
  const TUpdateOutcome outcome = InstallUpdate();
  if (!outcome.Ok()) {
    ui::ShowMessage(OutcomeMessage(outcome.Result));
    return;
  }
  ui::ShowMessage(InstalledMessage);
  Form.Close();
}
