#pragma once
// The pages' form of a model's description: camelCase keys in a fixed order.

#include <string>
#include <vector>

#include "speech/models/model_files.hpp"

namespace zarvo::speech::models {

std::string serialize_model_info(const ModelInfo& info);
// A JSON array of the records in their order.
std::string serialize_model_list(const std::vector<ModelInfo>& infos);

}  // namespace zarvo::speech::models
