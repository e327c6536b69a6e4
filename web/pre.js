// Runs inside the game's module before it starts (linked with --pre-js): the page's file system.
// The packed resources sit at /res and /baked; the player's folder /user (save, settings, event
// log) lives in the browser's IndexedDB and is read back before the game starts, so a reload
// keeps the progress. After each finished file write the game calls Module.zulSyncUser(), which
// copies the folder back to IndexedDB (one copy at a time; a request during a copy runs after it).
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.ZUL_RES = '/res';
  ENV.ZUL_BAKED = '/baked';
  ENV.ZUL_USER_DIR = '/user';
  // Developer options in the page address (?autotest=20&seed=1) reach the program's one
  // command-line reader as [key, value] pairs; the program checks them as on the desktop.
  ENV.ZUL_PAGE_OPTIONS = JSON.stringify(Array.from(new URLSearchParams(location.search)));
  FS.mkdir('/user');
  FS.mount(IDBFS, {}, '/user');
  addRunDependency('zul-user-folder');
  FS.syncfs(true, function (err) {
    // Without IndexedDB (a private window may refuse it) the game still runs; it cannot keep
    // progress past this page, and says so on the console once.
    if (err) console.warn('Zul Tanks: saved progress cannot be read in this browser (' + err + ')');
    removeRunDependency('zul-user-folder');
  });
});

(function () {
  var syncing = false;
  var again = false;
  var failed = false;
  function run() {
    syncing = true;
    again = false;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err && !failed) {
        failed = true;
        console.warn('Zul Tanks: progress cannot be stored in this browser (' + err + ')');
      }
      if (again) run();
      else if (Module.zulSynced) Module.zulSynced();
    });
  }
  Module.zulSyncUser = function () {
    if (syncing) again = true;
    else run();
  };
  Module.zulSyncPending = function () { return syncing || again; };
})();

// The visible interface as JSON text (the game's own snapshot), for the browser test.
Module.zulUiSnapshot = function () {
  return Module._zul_ui_snapshot ? UTF8ToString(Module._zul_ui_snapshot()) : '';
};
