// The engine hooks that the pure files under test call: the command-line
// keywords come from the message table in the stub.
#include "engine/message_table.h"

char* MessageText(int index) {
    static char noAuto[] = "NOAUTO";
    static char autoWord[] = "AUTO";
    static char empty[] = "";
    if (index == MsgNoAutoKeyword) return noAuto;
    if (index == MsgAutoKeyword) return autoWord;
    return empty;
}
