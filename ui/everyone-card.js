/* The card's "Everyone:" line: the next time the whole board is at work, or the least bad one
   and who is left out. It follows the shown moment (looking ahead), the clock format and every
   change of the board; a click looks ahead to that time. Classic page script loaded after
   plan-card.js and everyone.js. */
(function () {
  "use strict";

  const list = $("list");
  const card = $("card");
  if (!list || !card) return;

  const line = document.createElement("button");
  line.type = "button";
  line.id = "everyone";
  line.className = "everyone";
  line.hidden = true;
  line.title = "Look ahead to this time";
  list.after(line);

  let target = null;
  let drawnKey = "";

  function key(shown) {
    const quarter = Math.floor(shown / 900000);
    return JSON.stringify([quarter, card.classList.contains("looking-ahead"), S.cities, S.homeId, S.hour12, S.workStart, S.workEnd,
      S.publicHolidays, S.cities.map((c) => holidaysLoaded(countryCodeOf(c)))]);
  }

  function draw(entries, shown) {
    const h = home();
    if (!S || !h || S.cities.length < 2) {
      line.hidden = true;
      target = null;
      drawnKey = "";
      return;
    }
    const k = key(shown);
    if (k === drawnKey) return;
    drawnKey = k;
    const slot = everyoneSlot(S.cities, shown, h.id);
    target = everyoneTarget(slot, shown);
    line.textContent = everyoneText(slot, h.tz, shown, !card.classList.contains("looking-ahead"));
    line.hidden = !slot;
  }

  line.addEventListener("click", () => {
    if (target !== null && boardHooks.lookAt) boardHooks.lookAt(target);
  });

  boardHooks.after.push(draw);
  if (S) update();
})();
