// The HeaderBlock in initialised data. The builder finds it by its Marker and
// fills every field; the stub's own build carries an incomplete block
// (CompleteWord 0, no archive), which shows message 0 if run as it is.
#include "header_block.h"

__attribute__((used)) HeaderBlockRecord HeaderBlock = {
    {'Q', 'V', 'X', 0x01, 's', 'f', 'x', 0x02},
    0, 0, 0, 0, 0, 0, {0}, 0, {0}, {0}, 0, {0}};
