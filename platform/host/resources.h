// The host's resource procedures: blocks of bytes a plug-in keeps with the
// document, by four-character type, numbered from 1 in the order they were
// added within their type. One document at a time; main thread only.
#pragma once

#include <cstdint>

#include "platform/host/filter_record.h"

ResourceProcs* HostServicesResourceProcs();

// Forgets every resource: the document they were kept with is gone.
void ClearHostResources();
// Resources kept now, of every type.
int32_t HostResourcesKept();
