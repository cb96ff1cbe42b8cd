// The coding commands of orvu-host: encode, decode, roundtrip and the test
// picture as raw frames.
#pragma once

#include <string>
#include <vector>

int CommandEncode(const std::string& pluginPath, const std::vector<std::string>& args);
int CommandDecode(const std::string& pluginPath, const std::vector<std::string>& args);
int CommandRoundtrip(const std::string& pluginPath, const std::vector<std::string>& args);
int CommandPicture(const std::string& pluginPath, const std::vector<std::string>& args);
