// The four-character keys under which the settings travel in a host's
// scripting descriptor, and the enumeration types of the keys that carry a
// mode. The plug-in's reader and writer and the command line's settings
// options name a key by its constant here; a colour takes three keys in a
// row, red, green and blue.
#pragma once

#include "platform/host/descriptor_procs.h"

constexpr DescriptorKeyID kKeyVersion = MakeFourCC("Vers");
constexpr DescriptorKeyID kKeyTabColorRed = MakeFourCC("0001");
constexpr DescriptorKeyID kKeyTabColorGreen = MakeFourCC("0002");
constexpr DescriptorKeyID kKeyTabColorBlue = MakeFourCC("0003");
constexpr DescriptorKeyID kKeyBackgroundColorRed = MakeFourCC("0004");
constexpr DescriptorKeyID kKeyBackgroundColorGreen = MakeFourCC("0005");
constexpr DescriptorKeyID kKeyBackgroundColorBlue = MakeFourCC("0006");
constexpr DescriptorKeyID kKeyInputMode = MakeFourCC("Fiky");
constexpr DescriptorKeyID kKeyLatitudeDegrees = MakeFourCC("0008");
constexpr DescriptorKeyID kKeySpinDegrees = MakeFourCC("0009");
constexpr DescriptorKeyID kKeyOutputMode = MakeFourCC("Foky");
constexpr DescriptorKeyID kKeyFlip = MakeFourCC("0011");
constexpr DescriptorKeyID kKeyHqpr = MakeFourCC("hqpr");
constexpr DescriptorKeyID kKeyLongitudeDegrees = MakeFourCC("0012");
constexpr DescriptorKeyID kKeyTabsInteger = MakeFourCC("0013");
constexpr DescriptorKeyID kKeyFovDegrees = MakeFourCC("0014");
constexpr DescriptorKeyID kKeyOfferedOnly = MakeFourCC("0015");  // offered, never written or read
constexpr DescriptorKeyID kKeyGlueMode = MakeFourCC("GLUE");
constexpr DescriptorKeyID kKeyFaces = MakeFourCC("0017");
constexpr DescriptorKeyID kKeyLegoLayers = MakeFourCC("0018");
constexpr DescriptorKeyID kKeyLegoFlag1 = MakeFourCC("0019");
constexpr DescriptorKeyID kKeyLegoFlag2 = MakeFourCC("0020");
constexpr DescriptorKeyID kKeyCubemapPixels = MakeFourCC("0021");
constexpr DescriptorKeyID kKeyLegoFlag3 = MakeFourCC("0022");
constexpr DescriptorKeyID kKeyLegoDiffuseColors = MakeFourCC("0023");
constexpr DescriptorKeyID kKeyLegoBrickMask = MakeFourCC("0024");
constexpr DescriptorKeyID kKeyLegoPlates = MakeFourCC("0025");
constexpr DescriptorKeyID kKeyExportPixels = MakeFourCC("0026");
constexpr DescriptorKeyID kKeySharpenInteger = MakeFourCC("0027");
constexpr DescriptorKeyID kKeyTransparentGaps = MakeFourCC("0028");
constexpr DescriptorKeyID kKeyEdges = MakeFourCC("0029");
constexpr DescriptorKeyID kKeyAnamorph = MakeFourCC("0030");
constexpr DescriptorKeyID kKeyDehalo = MakeFourCC("0031");
constexpr DescriptorKeyID kKeyGrid = MakeFourCC("Fgky");
constexpr DescriptorKeyID kKeyPreviewQuality = MakeFourCC("0032");  // written only
constexpr DescriptorKeyID kKeyIndicatrix = MakeFourCC("0033");
constexpr DescriptorKeyID kKeyLatitude = MakeFourCC("0034");
constexpr DescriptorKeyID kKeyLongitude = MakeFourCC("0035");
constexpr DescriptorKeyID kKeySpin = MakeFourCC("0036");
constexpr DescriptorKeyID kKeyFOV = MakeFourCC("0037");
constexpr DescriptorKeyID kKeyTabs = MakeFourCC("0038");
constexpr DescriptorKeyID kKeySharpen = MakeFourCC("0039");
constexpr DescriptorKeyID kKeyLineColorRed = MakeFourCC("0040");
constexpr DescriptorKeyID kKeyLineColorGreen = MakeFourCC("0041");
constexpr DescriptorKeyID kKeyLineColorBlue = MakeFourCC("0042");

// The enumeration types of the mode keys.
constexpr DescriptorEnumTypeID kInputType = MakeFourCC("Fity");
constexpr DescriptorEnumTypeID kOutputType = MakeFourCC("Foty");
constexpr DescriptorEnumTypeID kGlueType = MakeFourCC("GLty");
constexpr DescriptorEnumTypeID kGridType = MakeFourCC("Fgty");
