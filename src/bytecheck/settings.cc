// Definitions of bytecheck's run-wide settings. To be written.
