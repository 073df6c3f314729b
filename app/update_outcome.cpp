#include "app/update_outcome.h"

#include "app/update_messages.h"

const char* OutcomeMessage(TUpdateResult result) {
  switch (result) {
    case TUpdateResult::Done:
      return "";
    case TUpdateResult::CannotConnect:
      return CantConnectMessage;
    case TUpdateResult::NotSigned:
      return NotSignedMessage;
    case TUpdateResult::Older:
      return OlderUpdateMessage;
    case TUpdateResult::Expired:
      return ExpiredUpdateMessage;
    case TUpdateResult::InstallBlocked:
      return CloseModulesMessage;
  }
  return "";
}
