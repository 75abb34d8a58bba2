/*
 * Builds the catalogue entries and exchange settings that the tests and benchmarks serve.
 * sample_catalogue is a fixed list of four entries. numbered_catalogue is generated from
 * numbered_components so that it matches those requests one for one. test_settings pairs the test
 * public URL with a chosen test fault.
 */
#include "sample_catalogue.h"

#include "client_request.h"

const char* const test_public_url = "http://updates.tendwell.test/au";

std::vector<catalogue_entry> sample_catalogue() {
    // This entry sets every field that is assigned anywhere in this file, so it exercises a full
    // answer entry.
    catalogue_entry porter;
    porter.file_name = "vel_porter.dll";
    porter.name = "Send to Device";
    porter.version = "1.1.3";
    porter.release_date = "2008-01-10";
    porter.author = "Tendwell team";
    porter.release_notes = "<p>Copies <b>faster</b>.</p>";
    porter.download_link = "http://updates.tendwell.test/get/vel_porter-1.1.3.zip";

    catalogue_entry upkeep;
    upkeep.file_name = "vel_upkeep.dll";
    upkeep.name = "Tendwell";
    upkeep.version = "1";
    upkeep.download_link = "http://updates.tendwell.test/get/vel_upkeep-1.zip";

    // Only an ignore reason is set here, with no version, date or link.
    catalogue_entry host;
    host.file_name = "vlhost.exe";
    host.name = "Vellora";
    host.ignore_reason = "Updated with the player";

    catalogue_entry shared;
    shared.file_name = "shared.dll";
    shared.version = "1.0.0";

    return {porter, upkeep, host, shared};
}

std::vector<catalogue_entry> numbered_catalogue(size_t count) {
    std::vector<catalogue_entry> entries;
    std::vector<installed_component> components = numbered_components(count);
    for (size_t i = 0; i < components.size(); ++i) {
        catalogue_entry e;
        e.file_name = components[i].file_name;
        e.name = components[i].name;
        e.version = i % 2 ? components[i].version : components[i].version + ".1";
        e.release_date = "2008-01-10";
        e.release_notes = "<p>Release notes of <b>" + components[i].name + "</b>.</p>";
        e.download_link = "http://updates.tendwell.test/get/" + components[i].file_name;
        entries.push_back(e);
    }
    return entries;
}

exchange_settings test_settings(test_fault fault) {
    exchange_settings settings;
    settings.answer.public_url = test_public_url;
    // All other settings keep the defaults of exchange_settings.
    settings.fault = fault;
    return settings;
}
