#pragma once

// Keeps PCI devices from writing to memory that the kernel is about to own: takes the drivers off
// the devices behind bridges, and then bus mastering off the bridges. The boot goes on regardless.
void quiesce_pci_bus_masters();
