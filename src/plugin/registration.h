// Identifiers and texts with which the library describes its plug-in and its
// codec component to the host.
#pragma once

#include "platform/guid.h"

inline constexpr GUID PLUGIN_ID = MakeGuid("16D5A5B7-D9C3-4A50-8397-D946EDB4DDAF");
inline constexpr GUID VENDOR_ID = MakeGuid("15B67E7A-7FC5-11D6-B0F5-00306542A024");
// The two identifiers passed with the plug-in's name.
inline constexpr GUID PLUGIN_NAME_ID_1 = MakeGuid("3C099C4A-7FD2-11D6-9AEF-00306542A024");
inline constexpr GUID PLUGIN_NAME_ID_2 = MakeGuid("40C6B9BA-7103-11D6-BB30-0030658A6504");
inline constexpr GUID CLASSID_JPEGCodecComponent = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
inline constexpr GUID COMPONENT_TYPE_ID = MakeGuid("D5960204-709B-11D6-91B2-0030658A6504");
inline constexpr GUID CLSID_JPEGCodec = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

inline constexpr const char16_t* PLUGIN_FILE_NAME = u"CMOrvuJPEGCodec.plg";
inline constexpr const char16_t* PLUGIN_COMPANY = u"Orvu Technology, Inc.";
inline constexpr const char16_t* PLUGIN_NAME = u"JPEG Codec Plugin";
inline constexpr const char16_t* COMPONENT_NAME = u"JPEG Codec";
