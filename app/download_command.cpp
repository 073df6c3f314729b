// The download command of the main dialog and the handlers of its HTTP
// client's events.

#include "app/copy_form.h"
#include "app/update_form.h"
#include "app/update_server.h"
#include "app/updater_client.h"
#include "core/scoped_value.h"
#include "ui/dialogs.h"

namespace {

// The size the gauge measures the package against; the server's length is
// not used.
constexpr long double expectedPackageSize = 430000;

// Raised from the progress handler when the user closed the dialog during a
// download: it ends the transfer at once.
class EDownloadAbandoned : public EUpdateStopped {
 public:
  EDownloadAbandoned() : EUpdateStopped("The update was abandoned") {}
};

}  // namespace

void TUpdateForm::setUpHttp() {
  http.OnStatus = [this](TNetComponent* s, TNetStatus st, const AnsiString& t) {
    httpStatus(s, st, t);
  };
  SetUpUpdaterClient(http, tls);
  SetUpUpdateServerLimits(http);
}

void TUpdateForm::setUpArchiver() {
  SetUpUpdateArchiver(zf);
}

bool TUpdateForm::download(TUpdateEngine& engine) {
  TUpdateOutcome outcome;
  try {
    outcome = engine.Download();
  } catch (const EUpdateStopped&) {
    // The dialog was closed during the download: nothing more is done or
    // said.
    return false;
  }
  if (!Form.Visible()) return false;
  switch (outcome.Result) {
    case TUpdateResult::Done:
      return true;
    case TUpdateResult::NotSigned:
    case TUpdateResult::Older:
    case TUpdateResult::Expired:
      ui::MessageDlg(OutcomeMessage(outcome.Result), ui::TMsgDlgType::mtError, {ui::mrOk});
      return false;
    default:
      ui::ShowMessage(OutcomeMessage(outcome.Result));
      return false;
  }
}

void TUpdateForm::Button2Click() {
  // The buttons stay enabled during a download, and the handlers let clicks
  // through; a second command on the busy client would corrupt its records.
  if (downloading) return;
  TGauge gauge(*this);
  TUpdateEngine engine(http, TrustedKeys, gauge);
  {
    TScopedValue<bool> busy(downloading, true);
    if (!download(engine)) return;
  }
  engine.Unpack(zf);
  if (CopyForm != nullptr) CopyForm->Form.ShowModal();
  Form.Close();
}

void TUpdateForm::TGauge::PackageWork(TWorkMode mode, int64_t count) {
  if (form.gaugeAttached) form.httpWork(&form.http, mode, count);
}

void TUpdateForm::TGauge::Waiting() {
  form.app.ProcessMessages();
  if (form.downloading && !form.Form.Visible()) throw EDownloadAbandoned();
}

void TUpdateForm::httpWork(TNetComponent*, TWorkMode, int64_t AWorkCount) {
  const auto percent = static_cast<long>(static_cast<long double>(AWorkCount) *
                                         (1.0L / expectedPackageSize) * 100.0L);
  ProgressBar.SetProgress(percent);
  app.ProcessMessages();
  if (downloading && !Form.Visible()) throw EDownloadAbandoned();
}

void TUpdateForm::httpStatus(TNetComponent*, TNetStatus, const AnsiString&) {
  app.ProcessMessages();
}
