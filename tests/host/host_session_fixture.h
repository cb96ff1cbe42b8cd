// A codec session on the stand-in host for each test (the built plug-in
// started and finished around it), the offered format a text names and the
// host picture of a format by component order and resolution.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "codec_session.h"
#include "plugin_loader.h"

namespace host_test {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start(standin::TestPluginPath())) << session.Error(); }
    void TearDown() override { EXPECT_TRUE(session.Finish()) << session.Error(); }

    // The offered format `text` names; a failure and the first format when none.
    const standin::OfferedFormat& Format(const std::string& text) {
        std::string why;
        const standin::OfferedFormat* f = standin::FindFormat(session.Formats(), text, &why);
        EXPECT_NE(f, nullptr) << why;
        return f != nullptr ? *f : session.Formats().front();
    }
    static standin::HostPicture Picture(const standin::OfferedFormat& f, u32 order = 2, u32 resolution = 1) {
        return standin::MakeHostPicture(f.signalStandard, order, standin::DefaultFieldOrder(f, resolution),
                                        resolution);
    }

    standin::CodecSession session;
};

}  // namespace host_test
