// A codec component of the built plug-in on the stand-in host for each test:
// the module loaded and started, the component made through the class
// factory; afterwards released, the module stopped and no host object left.
#pragma once

#include <gtest/gtest.h>

#include "plugin_loader.h"
#include "stand_in_host.h"

namespace codec_test {

class ComponentOnHost : public ::testing::Test {
protected:
    void SetUp() override {
        static constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
        ASSERT_TRUE(plugin.Load(standin::TestPluginPath())) << plugin.Error();
        plugin.Shutdown();
        ASSERT_EQ(plugin.Startup(host.Host()), TLK_OK);
        ASSERT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory, factory.OutVoid()),
                  TLK_OK);
        ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
    }
    void TearDown() override {
        codec.Reset();
        factory.Reset();
        plugin.Shutdown();
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    }

    // A further component of the plug-in (null and a failure when none is made).
    standin::Ref<ICodec> NewComponent() {
        standin::Ref<ICodec> another;
        EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, another.OutVoid()), TLK_OK);
        return another;
    }

    standin::StandInHost host;
    standin::PluginModule plugin;
    standin::Ref<ITLKClassFactory> factory;
    standin::Ref<ICodec> codec;
};

}  // namespace codec_test
