#pragma once

class omTypeRegistry;

// Hands every type that the program's stored files carry (settings files, the
// application data file, packet-list files, address database files) to the
// registry, before it is built at start-up.
void RegisterPersistentTypes(omTypeRegistry& types);
