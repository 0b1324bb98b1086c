// Compiled into a library whose folder holds no sources yet.
