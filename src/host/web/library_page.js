// What the program imports from the page (linked with --js-library).
mergeInto(LibraryManager.library, {
  // Gives the browser its thread back for `ms` milliseconds. The page instantiates the
  // program with this import suspending (WebAssembly's JavaScript Promise Integration): the
  // program's stack waits, without being unwound, until the promise settles, and the
  // browser runs the page's handlers and draws in the meantime.
  zept_page_sleep: function(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  },
  // Waits, suspending as the sleep does, until the synthesis worker has made every sample it
  // was given; its hash is then in Module.zeptSynth.hash.
  zept_synth_finish: function() {
    return Module.zeptSynth.finish();
  },
});
