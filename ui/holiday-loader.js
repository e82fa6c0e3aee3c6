/* Loads the public holidays of the board's countries only: one served script per country
   (holidays/XX.js, made at build time), asked for when a city of that country is on the board
   and the switch is on. A country without data is asked for once and then left alone. Classic
   page script loaded after app.js and workdays.js. */
(function () {
  "use strict";

  const asked = new Set();

  function want() {
    if (!S || S.publicHolidays === false) return;
    for (const city of S.cities) {
      const code = countryCodeOf(city);
      if (!code || asked.has(code) || holidaysLoaded(code)) continue;
      asked.add(code);
      const script = document.createElement("script");
      script.src = "holidays/" + code + ".js";
      script.onload = () => update();
      script.onerror = () => script.remove();
      document.head.appendChild(script);
    }
  }

  boardHooks.after.push(want);
  if (S) want();
})();
