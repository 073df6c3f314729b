#include "app/update_messages.h"

const char* const CantConnectMessage = "Can't connect to server";
const char* const NotSignedMessage =
    "The update is not signed by the publisher. Nothing was installed.";
const char* const OlderUpdateMessage =
    "The update on the server is older than the installed one. Nothing was installed.";
const char* const ExpiredUpdateMessage =
    "The update information on the server has expired. Nothing was installed.";
const char* const CloseModulesMessage =
    "Can't continue with update. Please close all @Quorvane modules before.";
const char* const InstalledMessage = "Database update has been successfully completed";
