// Pictures between pyramids and images: round trips, the premultiplied
// example, cut and partial rectangles, grey, the preset preview and the
// memory-dot thumbnail of a saved dot.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "host_access/host_rects.h"
#include "platform/appkit/bitmap.h"
#include "platform/appkit/run_loop.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "tests/pyramid/pyramid_fixture.h"
#include "tests/platform/appkit/offscreen_app.h"
#include "tests/ui/ui_fixture.h"
#include "ui/cg_pyramid.h"
#include "ui/dialog.h"
#include "ui/proxy_view.h"
#include "ui/pyramid_images.h"

namespace {

namespace fs = std::filesystem;


// Fills a pyramid with random colours, makes every pixel with (x + y) divisible by 3 opaque,
// converts it to an 8-bit premultiplied image and back into b, then expects opaque pixels to
// return bit-exact and pixels of alpha 128 or more to return within one step per channel; pixels
// below alpha 128 are left unchecked.
TEST(PyramidImages, RoundTripExactWhenOpaqueWithinAStepFromHalfAlpha) {
    ASSERT_TRUE(OffscreenApplication());
    // Two pyramids of the same size and kind: b receives the round trip, so a stays the reference.
    TestPyramid a(37, 23, kPyrColour8, 0), b(37, 23, kPyrColour8, 0);
    ASSERT_TRUE(a.ok);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            set_pyramid_sample_point4(x, y, a.get(), 0, byte(random), byte(random), byte(random),
                                      (x + y) % 3 == 0 ? 255 : byte(random));
    const QImage image = NSImageFromPyr(a.get());
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), QSize(37, 23));
    // The test expects the copy to leave the mipmap state at kMipmapLevel0.
    Copy_NSBitmapImageRep_to_pyr(image, b.get());
    EXPECT_EQ(b->mipmapState, kMipmapLevel0);
    int opaque = 0, half = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // A raw sample packs red in the top byte and alpha in the low byte, so the shifts 24,
            // 16, 8 and 0 pick out red, green, blue and alpha.
            const uint32_t pa = get_pyramid_sample_point4_raw(x, y, a.get(), 0);
            const uint32_t pb = get_pyramid_sample_point4_raw(x, y, b.get(), 0);
            const int alpha = int(pa & 255);
            if (alpha == 255) {
                ++opaque;
                EXPECT_EQ(pa, pb) << x << "," << y;
            } else if (alpha >= 128) {
                ++half;
                for (int shift : {24, 16, 8, 0})
                    EXPECT_LE(std::abs(int((pa >> shift) & 255) - int((pb >> shift) & 255)), 1) << x << "," << y;
            }
        }
    // Of the 851 pixels about a third, roughly 283, are opaque; about half of the other 567 draw
    // an alpha of 128 or more, roughly 284, so both lower bounds leave a margin.
    EXPECT_GT(opaque, 200);
    EXPECT_GT(half, 100);
}

TEST(PyramidImages, PremultipliedHalfAlphaExample) {
    ASSERT_TRUE(OffscreenApplication());
    // A premultiplied pixel of red 0.25 and alpha 0.5 is straight red 0.5.
    QImage rep = NSBitmapImageRep_makeRGBA(1, 1, 16);
    const float stored[4] = {0.25f, 0.0f, 0.0f, 0.5f};
    NSBitmapImageRep_setStored(&rep, 0, 0, stored);
    TestPyramid p(1, 1, kPyrColourFloat, 0);
    ASSERT_TRUE(p.ok);
    Copy_NSBitmapImageRep_to_pyr(rep, p.get());
    float c[4];
    // Reading back in unit colour shows the division by alpha: 0.25 / 0.5 gives red 0.5, while
    // alpha itself stays 0.5.
    get_intcoord_unitary_color(0, 0, p.get(), 0, c);
    EXPECT_NEAR(c[0], 0.5f, 1e-4);
    EXPECT_NEAR(c[3], 0.5f, 1e-4);
    QImage back = NSImageFromPyr(p.get());
    // A float pyramid comes back as a 16-bit premultiplied image, with red multiplied by alpha
    // again to 0.25.
    ASSERT_EQ(back.format(), QImage::Format_RGBA64_Premultiplied);
    float s[4];
    NSBitmapImageRep_getStored(back, 0, 0, s);
    EXPECT_NEAR(s[0], 0.25f, 1e-4);
    EXPECT_NEAR(s[3], 0.5f, 1e-4);
    // Alpha 0 keeps the colour as stored, undivided.
    const float clear[4] = {0.2f, 0.0f, 0.0f, 0.0f};
    NSBitmapImageRep_setStored(&rep, 0, 0, clear);
    Copy_NSBitmapImageRep_to_pyr(rep, p.get());
    get_intcoord_unitary_color(0, 0, p.get(), 0, c);
    EXPECT_NEAR(c[0], 0.2f, 1e-4);
}

// Straight components are truncated on the pyramid's scale, after the
// premultiplied alpha is divided out: a premultiplied 8-bit red of 60 at
// alpha 128 is 60 x 255 / 128 = 119.53, stored as 119; a 16-bit red of
// 19661 / 65535 on the 16-bit kind's 32768 is 9830.6, stored as 9830. The
// picture drawn into a level stores the same.
TEST(PyramidImages, StraightComponentsAreTruncated) {
    ASSERT_TRUE(OffscreenApplication());
    QImage rep(1, 1, QImage::Format_ARGB32_Premultiplied);
    reinterpret_cast<QRgb*>(rep.scanLine(0))[0] = qRgba(60, 0, 0, 128);
    TestPyramid p(1, 1, kPyrColour8, 0), q(1, 1, kPyrColour8, 0);
    ASSERT_TRUE(p.ok && q.ok);
    Copy_NSBitmapImageRep_to_pyr(rep, p.get());
    // In integer arithmetic 60 * 255 / 128 is 119, shifted into the red byte, with alpha 128 in
    // the low byte and green and blue 0.
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, p.get(), 0), (uint32_t(60 * 255 / 128) << 24) | 128u);
    // Drawing into level 0 of q must give the same truncated sample; the test expects the call to
    // answer 1.
    ASSERT_EQ(CopyCGImageRefIntoPyr(rep, q.get(), 0), 1);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, q.get(), 0), (uint32_t(60 * 255 / 128) << 24) | 128u);

    QImage deep = NSBitmapImageRep_makeRGBA(1, 1, 16);
    ASSERT_EQ(deep.format(), QImage::Format_RGBA64_Premultiplied);
    // fromRgba64 takes red, green, blue and alpha; blue and alpha are full, so only red tests
    // truncation, and full blue must map to the kind's full 32768.
    reinterpret_cast<QRgba64*>(deep.scanLine(0))[0] = QRgba64::fromRgba64(19661, 0, 65535, 65535);
    TestPyramid w(1, 1, kPyrColour16, 0);
    ASSERT_TRUE(w.ok);
    Copy_NSBitmapImageRep_to_pyr(deep, w.get());
    int64_t c[4];
    get_pyramid_sample_point64bit(0, 0, w.get(), 0, &c[0], &c[1], &c[2], &c[3]);
    // 19661 / 65535 x 32768 is 9830.6, and the int64_t cast truncates it to 9830.
    EXPECT_EQ(c[0], int64_t(19661.0 / 65535.0 * 32768.0));
    EXPECT_EQ(c[2], 32768);
    EXPECT_EQ(c[3], 32768);
}

TEST(PyramidImages, CommonRectangleAndGrey) {
    ASSERT_TRUE(OffscreenApplication());
    // A larger image is cut to the pyramid; a smaller one fills its own rectangle.
    TestPyramid p(4, 3, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) set_pyramid_sample_point4(x, y, p.get(), 0, 1, 2, 3, 255);
    // A 10 x 10 red image over a 4 x 3 pyramid: only the common 4 x 3 is copied, so even the far
    // corner (3, 2) turns red.
    QImage big(10, 10, QImage::Format_ARGB32_Premultiplied);
    big.fill(qRgba(255, 0, 0, 255));
    Copy_NSBitmapImageRep_to_pyr(big, p.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 2, p.get(), 0), 0xFF0000FFu);
    // A 2 x 1 blue image replaces only (0, 0) and (1, 0); (2, 0) and row 1 keep the red from
    // before.
    QImage small(2, 1, QImage::Format_ARGB32_Premultiplied);
    small.fill(qRgba(0, 0, 255, 255));
    Copy_NSBitmapImageRep_to_pyr(small, p.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 0, p.get(), 0), 0x0000FFFFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 0, p.get(), 0), 0xFF0000FFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 1, p.get(), 0), 0xFF0000FFu);
    // A grey image fills the three colour channels with its grey.
    QImage grey = NSBitmapImageRep_makeGrey(4, 3, 8);
    // 77 is 0x4D, so the packed sample repeats 4D in red, green and blue, with alpha FF.
    grey.fill(77);
    Copy_NSBitmapImageRep_to_pyr(grey, p.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 1, p.get(), 0), 0x4D4D4DFFu);
    // A grey pyramid gives a grey image.
    TestPyramid g(3, 2, kPyrGrey8, 0);
    ASSERT_TRUE(g.ok);
    set_pyramid_sample_point1(2, 1, g.get(), 0, 200);
    const QImage gi = NSImageFromPyr(g.get());
    ASSERT_EQ(gi.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(gi.constScanLine(1)[2], 200);
    // A zero-initialised descriptor holds no picture, and the conversion is expected to give a
    // null image.
    PyramidDescriptor none{};
    EXPECT_TRUE(NSImageFromPyr(&none).isNull());
}

TEST(PyramidImages, PresetPreviewAndDotThumbnailOfTheEarth) {
    ASSERT_TRUE(OffscreenApplication());
    // A folder named after the process id, set through VORNESK_SUPPORT_DIR, keeps what this test
    // writes apart from other runs; it is removed at the end.
    const fs::path support = fs::temp_directory_path() / ("vornesk-thumb-test-" + std::to_string(getpid()));
    fs::create_directories(support);
    setenv("VORNESK_SUPPORT_DIR", support.c_str(), 1);
    UiRecords records(1200, 600);
    // The host's buffer procedures: the settings writer encodes previews only with them.
    BufferProcs procs{};
    InitPyramidProcs(&records.data->previewPyramid, &procs);
    // The 128 x 128 8-bit preset preview; the test expects allocation to answer 1.
    ASSERT_EQ(TryToAllocatePyramid_2006(&records.data->previewPyramid, 128, 128, kPyrColour8, 0, 0), 1);

    // The preview: half red, half blue, reduced into the 128-pixel preset preview.
    QImage halves(256, 256, QImage::Format_ARGB32_Premultiplied);
    halves.fill(qRgba(255, 0, 0, 255));
    for (int y = 0; y < 256; ++y)
        for (int x = 128; x < 256; ++x) halves.setPixel(x, y, qRgba(0, 0, 255, 255));
    // Reducing 256 to 128 puts columns 10 and 117 well inside the red and the blue half, away from
    // column 64 where the halves meet.
    BuildPreviewFromNSImage(halves);
    EXPECT_EQ(get_pyramid_sample_point4_raw(10, 64, &records.data->previewPyramid, 0), 0xFF0000FFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(117, 64, &records.data->previewPyramid, 0), 0x0000FFFFu);

    const QImage earth = QImage(QString(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg");
    ASSERT_FALSE(earth.isNull());
    // With the test clock, AdvanceTestClock moves time forward 0.2 seconds without waiting.
    UseTestClock(true);
    // Replaces the pane's rendering: the Earth is scaled to the buffer and written as planes, red
    // in the first pixelCount bytes, then green and blue only when there are at least three
    // planes.
    ProxyView_Tarnwhistle_pano::renderForPreview() = [&earth](proxyBufferRecord* pbr) {
        const QImage e = earth.scaled(pbr->width, pbr->height).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < pbr->height; ++y)
            for (int x = 0; x < pbr->width; ++x) {
                const QRgb c = e.pixel(x, y);
                const int64_t i = int64_t(y) * pbr->width + x;
                pbr->pixels[i] = uint8_t(qRed(c));
                if (pbr->planes >= 3) {
                    pbr->pixels[i + pbr->pixelCount] = uint8_t(qGreen(c));
                    pbr->pixels[i + 2 * int64_t(pbr->pixelCount)] = uint8_t(qBlue(c));
                }
            }
    };
    Controller_Tarnwhistle_pano* c = Controller_Tarnwhistle_pano::sharedInstance();
    c->dissolveWindow->resize(1000, 700);
    c->startingUp();
    c->beginShowWindow();
    // The passes before and after the clock step let queued work of the dialog's loop run.
    for (int i = 0; i < 2; ++i) NSApp_modalPass(false);
    AdvanceTestClock(0.2);
    for (int i = 0; i < 2; ++i) NSApp_modalPass(false);
    // Saves the current state into memory dot 4.
    c->DoTotalMemoryDotSave(4);
    // Hovering an empty dot first must leave the icon empty, so the icon found afterwards comes
    // from hovering dot 4.
    c->ReactToHoverOverEmptyMemoryDot_animated(false);
    EXPECT_TRUE(c->MemdotThumbnail->icon().isNull());
    c->ReactToHoverOverMemoryDot(4, true, false);
    ASSERT_FALSE(c->MemdotThumbnail->icon().isNull());
    const QImage shown = c->MemdotThumbnail->icon().pixmap(QSize(128, 128)).toImage();
    // The oceans make the Earth bluer than red on the whole.
    int64_t red = 0, blue = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) red += qRed(shown.pixel(x, y)), blue += qBlue(shown.pixel(x, y));
    EXPECT_GT(blue, red);
    // The grab is only written under the build folder; nothing in it is checked.
    const QString folder = QString(VORNESK_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    c->MemdotThumbnail->grab().save(folder + "/dot-thumbnail-earth.png");
    // The dialog is taken down in order: the modal loop stops, the window ends, the controller
    // shuts down and its shared instance is released before the real clock returns, the preview
    // pyramid allocated above is freed and the folder is removed.
    NSApp_stopModalWithCode(0);
    c->endShowWindow();
    c->shuttingDown();
    Controller_Tarnwhistle_pano::releaseSharedInstance();
    UseTestClock(false);
    DisposePyramidData(&records.data->previewPyramid);
    fs::remove_all(support);
}

}  // namespace
