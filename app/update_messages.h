#pragma once
// The texts of the boxes that the update road shows, each in one place: the
// dialog shows them, the unattended run writes them into its log.

extern const char* const CantConnectMessage;
extern const char* const NotSignedMessage;
extern const char* const OlderUpdateMessage;
extern const char* const ExpiredUpdateMessage;
extern const char* const CloseModulesMessage;
extern const char* const InstalledMessage;
