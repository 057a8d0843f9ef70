// What the program imports from the page (linked with --js-library). Both give the browser its
// thread back: where the page has JavaScript Promise Integration it instantiates the program
// with these imports suspending, so that the program's stack waits, without being unwound,
// until the promise settles; the Asyncify build unwinds the program's stack instead and winds
// it up again once the promise has settled. The browser runs the page's handlers and draws in
// the meantime.
mergeInto(LibraryManager.library, {
  // Sleeps for `ms` milliseconds, as the page has it (a short sleep ends at its next refresh).
  zept_page_sleep: function(ms) {
    const slept = () => Module.zeptPage.sleep(ms);
#if ASYNCIFY
    return Asyncify.handleAsync(slept);
#else
    return slept();
#endif
  },
  // Waits until the synthesis worker has made every sample it was given; its hash is then in
  // Module.zeptSynth.hash.
  zept_synth_finish: function() {
#if ASYNCIFY
    return Asyncify.handleAsync(() => Module.zeptSynth.finish());
#else
    return Module.zeptSynth.finish();
#endif
  },
});
