#pragma once
// The numbers of the reporter's texts in its string table, named after the page and place
// that show them.
#include <cstdint>

namespace ZEL {

enum ReportTextId : uint16_t {
    kTextWindowTitle = 201,  // {0} display name of the application
    kTextGatheringInstruction = 202,
    kTextGatheringContent = 203,
    kTextChoiceInstruction = 211,  // {0} display name
    kTextChoiceContent = 212,
    kTextSendReport = 213,
    kTextSkipReport = 214,
    kTextSaveReport = 215,
    kTextSendAndRestart = 216,
    kTextSendAndClose = 217,
    kTextDebug = 218,               // the choice page's Debug command: what the system does with the fault here
    kTextOverlayInstruction = 219,  // {0} vendor, {1} display name
    kTextOverlayContent = 220,      // {0} display name, {1} vendor, {2} vendor's support address
    kTextSendingInstruction = 231,
    kTextSendingContent = 232,
    kTextSendingRestartContent = 233,
    kTextPreparationErrorInstruction = 241,
    kTextPreparationErrorContent = 242,  // {0} error number
    kTextProxyCaption = 243,
    kTextProxyMessage = 244,  // {0} proxy name, {1} crash-report host
    kTextProxyUserName = 245,
    kTextProxyPassword = 246,
    kTextProxySave = 247,          // the box that keeps the credentials in the user's keyring
    kTextProxyLogonFailure = 248,  // shown when the credentials given before were refused
    kTextSendErrorInstruction = 251,
    kTextSendErrorContent = 252,  // {0} error number
    kTextTryAgain = 253,
    kTextSendLater = 254,
    kTextSentInstruction = 261,
    kTextSentContent = 262,
    kTextSavingInstruction = 271,
    kTextSavingContent = 272,
    kTextSavePreparationErrorInstruction = 281,
    kTextSavePreparationErrorContent = 282,  // {0} error number
    kTextSavedInstruction = 291,
    kTextSavedContent = 292,  // {0} reports folder, also the link's address
    kTextInternalErrorTitle = 301,
    kTextInternalErrorText = 302,  // {0} code and system error joined by ":"
    kTextButtonOk = 10007,
    kTextButtonYes = 10008,
    kTextButtonNo = 10009,
    kTextButtonRetry = 10010,
    kTextButtonCancel = 10011,
    kTextButtonClose = 10012,
};

}  // namespace ZEL
