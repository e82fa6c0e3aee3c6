/* screenLock: whether the desktop's lock screen or screen saver covers the screen, as the shell
   tells in "screen:lock" events. The pages stop their animations while it does, as they do while
   their window is hidden: nobody sees them, and every redraw wakes the whole web engine.
   Classic page script: screenLock becomes a property of the page's window. */
"use strict";

var screenLock = (function () {
  var locked = false;
  var followers = [];
  var shell = globalThis.__desk_shell;
  function tell(payload) {
    var now = !!payload && payload.locked === true;
    if (now === locked) return;
    locked = now;
    followers.slice().forEach(function (follower) { follower(); });
  }
  if (shell && typeof shell.listen === "function") {
    // A page that starts while the screen is locked has missed the change: it asks once it
    // listens, so that no change falls between the two.
    Promise.resolve(shell.listen("screen:lock", tell))
      .then(function () { return shell.invoke("screen_lock"); })
      .then(tell)
      .catch(function () {});
  }
  return {
    get locked() { return locked; },
    // `follower` is called after every change.
    follow: function (follower) { followers.push(follower); },
  };
})();
