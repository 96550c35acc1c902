// Engine start-up, command line and release; the process entry and main.
#pragma once
#include "types.h"

void InitExtractor();
void AllocateIoBuffers();
void ParseCommandLine(char* rest);
void ExpandOwnFileName(char* path);
void ReleaseExtractor();

int SelfExtractorMain(OpaqueHandle instance, OpaqueHandle previous, char* rest, int show);
