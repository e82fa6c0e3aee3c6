// Sizes the window to the card, then reveals it once the first size was answered.
(function () {
  "use strict";
  var shell = window.__desk_shell;
  var card = document.getElementById("card");
  if (!shell || !card) return;
  var rect = card.getBoundingClientRect();
  shell.invoke("fit", { width: rect.width, height: rect.height })
    .then(function () { return shell.invoke("ready", {}); })
    .catch(function (error) { console.error(error); });
})();
