// Runs inside the game's module before it starts (linked with --pre-js): the page's file system.
// The packed resources sit at /res and /baked; the player's folder /user (save, settings, event
// log) lives in the browser's IndexedDB and is read back before the game starts, so a reload
// keeps the progress. After each finished file write the game calls Module.zulSyncUser(), which
// copies the folder back to IndexedDB (one copy at a time; a request during a copy runs after it).
// Whatever goes wrong with that storage is said once, in one line on the page (Module.zulNotice,
// set by the page), and the game plays on.
var Module = typeof Module !== 'undefined' ? Module : {};

// What the page address may ask of the program. Options that name files (a screenshot to write,
// a resource folder, a fight file) are never taken from an address: a link could otherwise
// overwrite the player's save or settings with a picture. Everything else is refused too.
Module.zulAddressOptions = ['seed', 'autotest', 'headless', 'play', 'stats', 'frame-report', 'nohud', 'media', 'open'];

Module.zulPageOptions = function (search) {
  var allowed = [];
  var refused = [];
  new URLSearchParams(search).forEach(function (value, key) {
    if (Module.zulAddressOptions.indexOf(key) >= 0) allowed.push([key, value]);
    else if (refused.indexOf(key) < 0) refused.push(key);
  });
  return { allowed: allowed, refused: refused };
};

Module.zulSay = function (text) {
  if (Module.zulNotice) Module.zulNotice(text);
  else console.warn(text);
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.ZUL_RES = '/res';
  ENV.ZUL_BAKED = '/baked';
  ENV.ZUL_USER_DIR = '/user';
  // The allowed options of the address (?autotest=20&seed=1) reach the program's one
  // command-line reader as [key, value] pairs; the program checks their values as on the desktop.
  var options = Module.zulPageOptions(location.search);
  ENV.ZUL_PAGE_OPTIONS = JSON.stringify(options.allowed);
  if (options.refused.length)
    Module.zulSay('Ignored in the page address: ' + options.refused.join(', ') + ' (not allowed there).');
  if (options.allowed.some(function (p) { return p[0] === 'headless'; }))
    Module.zulSay('Running without a picture (headless): the results appear on the console.');
  FS.mkdir('/user');
  Module.zulStorage.mount();
});

// The user folder over IndexedDB, and what is said when the browser's storage fails.
Module.zulStorage = (function () {
  var usable = false;     // IndexedDB opened and read: copies of the folder can be kept
  var syncing = false;
  var again = false;
  var run_id = 0;
  var failing = false;    // the last copy failed (said once until a copy succeeds again)
  var said_unavailable = false;

  function unavailable(why) {
    usable = false;
    if (!said_unavailable) {
      said_unavailable = true;
      Module.zulSay('This browser keeps no storage for this page: progress will not be kept after it closes.');
    }
    console.warn('Zul Tanks: the save storage is unavailable (' + why + ')');
  }

  function hasIndexedDB() {
    try {
      return typeof indexedDB !== 'undefined' && !!indexedDB && typeof indexedDB.open === 'function';
    } catch (e) {
      return false;  // a browser may throw on the very access when storage is disabled
    }
  }

  // A copy that the browser aborts (its storage is full) ends with neither its completion nor an
  // error reported to the file system's own callback; the transaction's abort is watched here
  // so that the copy ends, is reported, and the next write tries again.
  function watchDatabase(db) {
    if (!db || db.zulWatched) return;
    db.zulWatched = true;
    var open = db.transaction.bind(db);
    db.transaction = function (stores, mode) {
      var t = open(stores, mode);
      if (mode === 'readwrite') {
        var id = run_id;
        t.addEventListener('abort', function () { finished(id, t.error || 'the copy was aborted', true); });
        t.addEventListener('error', function () { finished(id, t.error || 'the copy failed', true); });
      }
      return t;
    };
  }

  function mount() {
    if (!hasIndexedDB()) {
      unavailable('no IndexedDB');
      return;
    }
    FS.mount(IDBFS, {}, '/user');
    var getDB = IDBFS.getDB;
    IDBFS.getDB = function (name, callback) {
      getDB(name, function (err, db) {
        if (db) watchDatabase(db);
        callback(err, db);
      });
    };
    addRunDependency('zul-user-folder');
    var settled = false;
    function done(err) {
      if (settled) return;
      settled = true;
      if (err) unavailable(String(err));
      else usable = true;
      removeRunDependency('zul-user-folder');
    }
    try {
      FS.syncfs(true, done);
    } catch (e) {
      done(e);
    }
    // A browser that neither opens nor refuses the database must not hold the game back.
    setTimeout(function () { done('IndexedDB did not answer'); }, 8000);
  }

  function finished(id, err, from_watch) {
    if (id !== run_id || !syncing) return;  // that copy already ended
    syncing = false;
    // The file system counts copies in flight and warns when a second starts; an aborted copy
    // never reaches its callback, so it is counted out here.
    if (from_watch && FS.syncFSRequests > 0) FS.syncFSRequests--;
    if (err) {
      if (!failing) {
        failing = true;
        var quota = /quota/i.test(String(err && (err.name || err.message || err)));
        Module.zulSay(quota ? 'Progress could not be stored: the browser\u2019s storage for this page is full.'
                            : 'Progress could not be stored in this browser.');
      }
      console.warn('Zul Tanks: progress could not be stored (' + (err && (err.name || err.message) || err) + ')');
    } else {
      failing = false;
    }
    Module.zulStoreFailed = !!err;
    if (again) run();
    else if (Module.zulSynced) Module.zulSynced();
  }

  function run() {
    syncing = true;
    again = false;
    var id = ++run_id;
    try {
      FS.syncfs(false, function (err) { finished(id, err); });
    } catch (e) {
      finished(id, e);
    }
  }

  return {
    mount: mount,
    sync: function () {
      if (!usable) return;
      if (syncing) again = true;
      else run();
    },
    pending: function () { return syncing || again; },
    usable: function () { return usable; }
  };
})();

Module.zulSyncUser = function () { Module.zulStorage.sync(); };
Module.zulSyncPending = function () { return Module.zulStorage.pending(); };

// A program that returns from main without starting its frame loop (a value it could not use)
// ends here; the page says why instead of staying empty.
(function () {
  var said = false;
  function ended(code) {
    if (said) return;
    said = true;
    if (Module.zulProgramEnded) Module.zulProgramEnded(code);
  }
  Module.onExit = function (code) { ended(code); };
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    if (!(typeof Browser !== 'undefined' && Browser.mainLoop && Browser.mainLoop.func)) ended(EXITSTATUS);
  });
})();

// The visible interface as JSON text (the game's own snapshot), for the browser test.
Module.zulUiSnapshot = function () {
  return Module._zul_ui_snapshot ? UTF8ToString(Module._zul_ui_snapshot()) : '';
};
