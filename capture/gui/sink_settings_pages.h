#pragma once

class CPacketSink;
class omSettingsManager;

// Makes the pages of the sink's capture settings visible in the settings
// dialog's manager.
void AddSinkSettingsPages(CPacketSink& sink, omSettingsManager& manager);
