// Colour services through the command-line host, which converts between RGB
// and grey and has no picker; the image modes' planes and colour spaces.
#include <gtest/gtest.h>

#include <cmath>

#include "host_access/colour_services.h"
#include "platform/host/result_codes.h"
#include "tests/host_access/host_fixture.h"

namespace {

using ColourServices = HostFixture;

// Each colour goes RGB to grey and back. The grey must be the rounded luminance 0.3R + 0.59G +
// 0.11B. For (1, 254, 17) that is 0.3 + 149.86 + 1.87 = 152.03, which rounds to 152. The reverse
// conversion must then copy that one grey value into all three channels.
TEST_F(ColourServices, ConversionsThroughTheHost) {
    // Black and white test both ends of the range. The other two are mixed colours whose channels
    // weigh differently.
    const int16_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {200, 100, 50}, {1, 254, 17}};
    for (const auto& rgb : colours) {
        int16_t c[4];
        // CSSetColor writes its four values into the components in order, so the fourth component
        // here is 0.
        CSSetColor(c, rgb[0], rgb[1], rgb[2], 0);
        ASSERT_EQ(HostCSConvertColor(c, colorSpaceRGB, colorSpaceGrey), noErr);
        // The luminance, computed here.
        EXPECT_EQ(c[0], std::lround(0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]));
        // The grey is kept before the reverse conversion, because that conversion overwrites c[0].
        const int16_t grey = c[0];
        ASSERT_EQ(HostCSConvertColor(c, colorSpaceGrey, colorSpaceRGB), noErr);
        EXPECT_EQ(c[0], grey);
        EXPECT_EQ(c[1], grey);
        EXPECT_EQ(c[2], grey);
    }
    // The same space needs no host; a space the host cannot reach leaves the colour.
    int16_t c[4] = {10, 20, 30, 40};
    // Lab to Lab succeeds even though this host converts only between RGB and grey.
    EXPECT_EQ(HostCSConvertColor(c, colorSpaceLab, colorSpaceLab), noErr);
    EXPECT_EQ(HostCSConvertColor(c, colorSpaceRGB, colorSpaceCMYK), errPlugInHostInsufficient);
    // The first and last components are unchanged, so a refused conversion writes nothing back.
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[3], 40);
    // No picker here.
    EXPECT_EQ(HostCSPickColor(c, colorSpaceRGB, nullptr), errPlugInHostInsufficient);
    // The refused pick also leaves the colour as it was.
    EXPECT_EQ(c[1], 20);
    // No colour services at all.
    record.colorServices = nullptr;
    // With no colour-services procedure in the record, even the RGB-to-grey conversion the host
    // supports is refused.
    EXPECT_EQ(HostCSConvertColor(c, colorSpaceRGB, colorSpaceGrey), errPlugInHostInsufficient);
    EXPECT_EQ(c[0], 10);
}

// A host with a picker: the request names the space and the prompt, and the
// colour comes back.
const unsigned char kPrompt[] = "\x05" "Pick!";
// Accepts only a choose-colour request from HSB whose infoSize matches the struct and whose prompt
// is kPrompt by address, not by content. The caller must therefore pass that same array. Any other
// request gets paramErr. On success it writes only the first component.
OSErr PickingHost(ColorServicesInfo* info) {
    if (info->selector != colorServicesChooseColor || info->pickerPrompt != kPrompt ||
        info->sourceSpace != colorSpaceHSB || info->infoSize != int32_t(sizeof *info))
        return paramErr;
    info->colorComponents[0] = 99;
    return noErr;
}

TEST_F(ColourServices, PickerRequests) {
    record.colorServices = PickingHost;
    int16_t c[4] = {1, 2, 3, 4};
    EXPECT_EQ(HostCSPickColor(c, colorSpaceHSB, kPrompt), noErr);
    EXPECT_EQ(c[0], 99);
    // c[1] keeps its value 2, since the host wrote only the first component.
    EXPECT_EQ(c[1], 2);
    // An RGB request fails the host's own check, and its paramErr is returned as it is.
    EXPECT_EQ(HostCSPickColor(c, colorSpaceRGB, kPrompt), paramErr);
}

// ConvertRGBColorToMode leaves RGB as it is and turns Grey16 into the luminance. CMYK is beyond
// this host. Multichannel is refused with paramErr, and c[0] still holds 200 afterwards.
TEST_F(ColourServices, ColoursOfTheImageMode) {
    int16_t c[4];
    CSSetColor(c, 200, 100, 50, 0);
    EXPECT_EQ(ConvertRGBColorToMode(imageModeRGB, c), noErr);
    EXPECT_EQ(c[0], 200);
    EXPECT_EQ(ConvertRGBColorToMode(imageModeGrey16, c), noErr);
    EXPECT_EQ(c[0], std::lround(0.3 * 200 + 0.59 * 100 + 0.11 * 50));
    CSSetColor(c, 200, 100, 50, 0);
    EXPECT_EQ(ConvertRGBColorToMode(imageModeCMYK, c), errPlugInHostInsufficient);
    EXPECT_EQ(ConvertRGBColorToMode(imageModeMultichannel, c), paramErr);
    EXPECT_EQ(c[0], 200);

    // CSPlanesFromMode gets 9 as its second argument. Multichannel, deep multichannel and the
    // unknown modes 18 and -1 all expect 9 planes, so for them that argument is the answer. Their
    // colour space is -1.
    const struct {
        int16_t mode, planes, space;
    } modes[] = {{imageModeBitmap, 1, colorSpaceGrey},   {imageModeGreyscale, 1, colorSpaceGrey},
                 {imageModeIndexed, 1, colorSpaceRGB},   {imageModeRGB, 3, colorSpaceRGB},
                 {imageModeCMYK, 4, colorSpaceCMYK},     {imageModeHSL, 3, colorSpaceHSL},
                 {imageModeHSB, 3, colorSpaceHSB},       {imageModeMultichannel, 9, -1},
                 {imageModeDuotone, 1, colorSpaceGrey},  {imageModeLab, 3, colorSpaceLab},
                 {imageModeGrey16, 1, colorSpaceGrey},   {imageModeRGB48, 3, colorSpaceRGB},
                 {imageModeLab48, 3, colorSpaceLab},     {imageModeCMYK64, 4, colorSpaceCMYK},
                 {imageModeDeepMultichannel, 9, -1},     {imageModeDuotone16, 1, colorSpaceGrey},
                 {imageModeRGB96, 3, colorSpaceRGB},     {imageModeGrey32, 1, colorSpaceGrey},
                 {18, 9, -1},                            {-1, 9, -1}};
    for (const auto& m : modes) {
        EXPECT_EQ(CSPlanesFromMode(m.mode, 9), m.planes) << m.mode;
        EXPECT_EQ(CSModeToSpace(m.mode), m.space) << m.mode;
    }
}

TEST(ColourServiceRecords, InfoColoursAndThePicker) {
    ColorServicesInfo info;
    // Filling the record with 0x55 first shows that CSInitInfo writes every checked field, rather
    // than leaving the test to rely on zeroed memory.
    std::memset(&info, 0x55, sizeof info);
    CSInitInfo(&info);
    EXPECT_EQ(info.infoSize, int32_t(sizeof info));
    EXPECT_EQ(info.selector, colorServicesConvertColor);
    EXPECT_EQ(info.sourceSpace, colorSpaceRGB);
    EXPECT_EQ(info.colorComponents[2], 0);
    EXPECT_EQ(info.pickerPrompt, nullptr);
    int16_t a[4], b[4] = {};
    CSSetColor(a, 255, 128, 0, 7);
    CSCopyColor(b, a);
    EXPECT_EQ(b[1], 128);
    EXPECT_EQ(b[3], 7);
    RGBColor picker{};
    // CSToPicker widens 8-bit components to 16 bits by multiplying by 257: 255 becomes 65535, 128
    // becomes 32896 and 0 stays 0.
    CSToPicker(a, &picker);
    EXPECT_EQ(picker.red, 65535);
    EXPECT_EQ(picker.green, 128 * 257);
    EXPECT_EQ(picker.blue, 0);
    int16_t back[4];
    // CSFromPicker undoes that scaling exactly, so the three components come back unchanged.
    CSFromPicker(picker, back);
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(back[1], 128);
    EXPECT_EQ(back[2], 0);
}

}  // namespace
