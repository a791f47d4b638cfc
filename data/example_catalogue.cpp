// The library of the example catalogue's resource (":/data/Example.FLM", built from
// example.csv by reelcab import). The resource itself is compiled in by Qt's resource compiler;
// this is the library's one source of its own.
int reelExampleCatalogueLibrary() { return 0; }
