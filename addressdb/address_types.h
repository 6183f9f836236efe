#pragma once

class omTypeRegistry;

// Hands the stored value types of the address database (the eight key
// classes and "ADDR_INFO") to the type registry, before it is built.
void omRegisterAddressTypes(omTypeRegistry& registry);
