// Fatal messages: a message box titled "Tolvane Self-Extractor", then a return
// through the ErrorEscape. None of the [[noreturn]] ones comes back.
#pragma once
#include "types.h"

[[noreturn]] void FatalMessage(const char* text);
[[noreturn]] void ReportHeaderCorrupt();
[[noreturn]] void ReportReadError(int code);
void CheckWrite(int written);
bool32 AskOkCancel(const char* text, bool32 exclamation);
// A message box titled with the product title; owner may be null.
int ShowTitledBox(OpaqueHandle owner, const char* text, uint32 style);
[[noreturn]] void AbortExtraction();

// Read codes of ReportReadError.
enum ReadCode {
    ReadName = 1,
    ReadMemberData = 2,
    ReadLocalHeaderAfterSwitch = 3,
    ReadLocalHeader = 4,
    ReadCentralHeader = 6,
    ReadEndRecordCode = 7,
    ReadSignatureAfterSwitch = 8,
    ReadSignature = 9,
    ReadCryptHeaderCode = 14,
};

// The product title: caption of every box but the start-up message. One
// array for the whole program (a literal would be copied into every file
// that names it); inline, so that every file addresses it directly.
#define ProductTitleText "Tolvane Self-Extractor"
inline constexpr char ProductTitle[] = ProductTitleText;
